#include "Platform/UIKit/UIScreen.h"

#include "Platform/UIKit/UIApplication.h"

UIScreen& UIScreen::mainScreen()
{
    static UIScreen screen;
    return screen;
}

void UIScreen::Configure(CGSize portraitSize, double scale)
{
    m_PortraitSize = portraitSize;
    m_Scale = scale > 0 ? scale : 1.0;
}

CGRect UIScreen::boundsForOrientation(int64_t orientation) const
{
    if (UIInterfaceOrientationIsLandscape(orientation))
        return {{0, 0}, {m_PortraitSize.height, m_PortraitSize.width}};
    return {{0, 0}, m_PortraitSize};
}

CGRect UIScreen::bounds() const
{
    return boundsForOrientation(UIApplication::shared().statusBarOrientation());
}
