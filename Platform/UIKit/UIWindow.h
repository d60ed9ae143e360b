#pragma once

#include <memory>

#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"

// The top of the view tree on the main screen. Its bounds follow the interface orientation:
// the screen's portrait size, swapped in the landscape orientations. It hosts the root
// controller's view at full size and rotates the interface for it.
class UIWindow : public UIView
{
public:
    explicit UIWindow(CGRect frame) : UIView(frame) {}

    UIViewController* rootViewController() const { return m_RootViewController.get(); }
    // Installs the controller's view at the window's size and sends the appearance messages.
    // When the current interface orientation is not one the controller supports, the interface
    // turns to the lowest orientation it does support, without rotation messages.
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    void makeKeyAndVisible();
    bool isKeyWindow() const { return m_Key; }
    bool isHidden() const { return !m_Visible; }
    // Shows or hides the window; the key window stays as it is.
    void setHidden(bool hidden) { m_Visible = !hidden; }
    // The screen the window is shown on (the main screen unless set; null for none).
    UIScreen* screen() const { return m_Screen; }
    void setScreen(UIScreen* screen) { m_Screen = screen; }

    // Rotates the interface to the device orientation when it differs from the current one and
    // the root controller autorotates and supports it; sends the controller the rotation
    // messages of the reported system version. Answers whether it rotated.
    bool attemptRotation(int64_t deviceOrientation);
    // Sets the interface orientation directly (window bounds and root view follow); no messages.
    void applyInterfaceOrientation(int64_t orientation);

private:
    std::shared_ptr<UIViewController> m_RootViewController;
    bool m_Key = false;
    bool m_Visible = false;
    UIScreen* m_Screen = &UIScreen::mainScreen();
};
