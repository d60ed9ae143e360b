#include "Platform/UIKit/UIDevice.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"

UIDevice& UIDevice::current()
{
    static UIDevice device;
    return device;
}

void UIDevice::setOrientation(int64_t orientation)
{
    if (orientation == m_Orientation)
        return;
    m_Orientation = orientation;
    if (!isGeneratingDeviceOrientationNotifications())
        return;
    NotificationCenter::Default().Post("UIDeviceOrientationDidChangeNotification", this);
    if (UIWindow* window = UIApplication::shared().keyWindow())
        window->attemptRotation(orientation);
}
