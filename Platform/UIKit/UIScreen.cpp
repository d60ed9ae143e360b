/*
 * Keeps one main screen and a list of attached ones, and announces each attachment and removal
 * through the default notification centre. ConnectScreen and DisconnectScreen change the list, and
 * screens() hands out borrowed pointers into it. Bounds are worked out on request from the stored
 * portrait size, so turning the interface needs no update here.
 */
#include "Platform/UIKit/UIScreen.h"

#include <algorithm>
#include <memory>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"

const char* const UIScreenDidConnectNotification = "UIScreenDidConnectNotification";
const char* const UIScreenDidDisconnectNotification = "UIScreenDidDisconnectNotification";

namespace
{
std::vector<std::unique_ptr<UIScreen>>& ExternalScreens()
{
    // Held by pointer so that a UIScreen keeps its address while the vector grows.
    static std::vector<std::unique_ptr<UIScreen>> screens;
    return screens;
}
}

UIScreen& UIScreen::mainScreen()
{
    static UIScreen screen;
    return screen;
}

std::vector<UIScreen*> UIScreen::screens()
{
    std::vector<UIScreen*> list{&mainScreen()};
    for (const std::unique_ptr<UIScreen>& screen : ExternalScreens())
        list.push_back(screen.get());
    return list;
}

UIScreen* UIScreen::ConnectScreen(CGSize size, double scale)
{
    ExternalScreens().push_back(std::make_unique<UIScreen>());
    UIScreen* screen = ExternalScreens().back().get();
    // Size and scale are set before the post, so observers read the final values.
    screen->Configure(size, scale);
    NotificationCenter::Default().Post(UIScreenDidConnectNotification, screen);
    return screen;
}

void UIScreen::DisconnectScreen(UIScreen* screen)
{
    auto& list = ExternalScreens();
    const auto it = std::find_if(list.begin(), list.end(), [screen](const auto& s) { return s.get() == screen; });
    if (it == list.end())
        return;
    NotificationCenter::Default().Post(UIScreenDidDisconnectNotification, screen);
    // Searched again because an observer that connects a screen during the post can invalidate the
    // first iterator.
    list.erase(std::find_if(list.begin(), list.end(), [screen](const auto& s) { return s.get() == screen; }));
}

void UIScreen::Configure(CGSize portraitSize, double scale)
{
    m_PortraitSize = portraitSize;
    m_Scale = scale > 0 ? scale : 1.0;
}

CGRect UIScreen::boundsForOrientation(int64_t orientation) const
{
    // A main screen of 768 by 1024 gives 1024 by 768 in landscape.
    if (isMain() && UIInterfaceOrientationIsLandscape(orientation))
        return {{0, 0}, {m_PortraitSize.height, m_PortraitSize.width}};
    return {{0, 0}, m_PortraitSize};
}

CGRect UIScreen::bounds() const
{
    return boundsForOrientation(UIApplication::shared().statusBarOrientation());
}
