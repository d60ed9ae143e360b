#include "Platform/UIKit/UIViewController.h"

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIDevice.h"
#include "Platform/UIKit/UIWindow.h"

bool UIViewControllerTransitionCoordinator::animateAlongsideTransition(Step animation, Step completion)
{
    if (animation)
        m_Animations.push_back(std::move(animation));
    if (completion)
        m_Completions.push_back(std::move(completion));
    return true;
}

void UIViewControllerTransitionCoordinator::RunAnimations()
{
    for (auto& step : m_Animations)
        step(this);
}

void UIViewControllerTransitionCoordinator::RunCompletions()
{
    for (auto& step : m_Completions)
        step(this);
}

int64_t UIViewController::interfaceOrientation() const
{
    return UIApplication::shared().statusBarOrientation();
}

void UIViewController::attemptRotationToDeviceOrientation()
{
    if (UIWindow* window = UIApplication::shared().keyWindow())
        window->attemptRotation(UIDevice::current().orientation());
}
