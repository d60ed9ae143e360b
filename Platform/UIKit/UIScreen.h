#pragma once

#include <vector>

#include "Platform/UIKit/UIGeometry.h"

// Posted on the default notification centre with the screen as object.
extern const char* const UIScreenDidConnectNotification;
extern const char* const UIScreenDidDisconnectNotification;

// A screen. The main screen's portrait size in points and scale come from the back end; its
// bounds follow the interface orientation (landscape swaps width and height). Other screens are
// attached by a back end (or a test) with ConnectScreen; they keep their bounds whatever the
// interface does. This machine's back ends attach none.
class UIScreen
{
public:
    static UIScreen& mainScreen();
    // The connected screens: the main screen first, then the others in connection order.
    static std::vector<UIScreen*> screens();
    // Attaches a screen of that size in points and scale and posts the connection. The screen
    // is owned by this list and stays valid until DisconnectScreen.
    static UIScreen* ConnectScreen(CGSize size, double scale);
    // Posts the disconnection (observers may still use the screen), then frees it. The main
    // screen and unknown screens are ignored.
    static void DisconnectScreen(UIScreen* screen);

    void Configure(CGSize portraitSize, double scale);
    CGSize portraitSize() const { return m_PortraitSize; }
    double scale() const { return m_Scale; }
    // The scale of the physical pixels; the same as scale() on this platform.
    double nativeScale() const { return m_Scale; }
    bool isMain() const { return this == &mainScreen(); }
    CGRect bounds() const;
    CGRect boundsForOrientation(int64_t orientation) const;

private:
    CGSize m_PortraitSize{768, 1024};
    double m_Scale = 1.0;
};
