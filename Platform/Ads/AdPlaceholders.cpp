#include "Platform/Ads/AdPlaceholders.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
const UIOverlayColor kBannerTop{255, 255, 255, 245};
const UIOverlayColor kBannerBottom{222, 228, 238, 245};
const UIOverlayColor kBadge{255, 184, 0, 255};
const UIOverlayColor kInk{40, 44, 56, 255};
const UIOverlayColor kWhite{255, 255, 255, 255};
const UIOverlayColor kScreenTop{34, 40, 66, 255};
const UIOverlayColor kScreenBottom{12, 14, 26, 255};
const UIOverlayColor kCard{255, 255, 255, 30};
const UIOverlayColor kCloseFill{0, 0, 0, 150};
const UIOverlayColor kRing{255, 255, 255, 70};

double Unit(CGSize screen)
{
    // Scale for the full-screen layout: width 320 or less gives 1, 480 gives 1.5, and 960 or more
    // stays at 3.
    return std::clamp(screen.width / 320, 1.0, 3.0);
}
}

void AdBannerPanel::Draw(UIOverlayCanvas& canvas) const
{
    const double width = std::min<double>(m_Width, canvas.width());
    const double height = m_Height;
    // Position 0 is the top; any other value puts the banner at the bottom.
    const double top = m_Position == 0 ? 0 : canvas.height() - height;
    const CGRect bar{{(canvas.width() - width) / 2, top}, {width, height}};
    canvas.FillRoundedRect(bar, 6, kBannerTop, kBannerBottom);
    const double middle = top + height / 2;
    const CGRect badge{{bar.origin.x + 8, middle - 11}, {30, 22}};
    canvas.FillRoundedRect(badge, 5, kBadge, kBadge);
    canvas.DrawTextCentered("AD", {badge.origin.x + 15, middle}, 12, true, kWhite);
    // The badge takes the first 38 units (8 margin, 30 wide), so the text is centred in the rest:
    // 179 from the left edge of a 320 wide bar.
    canvas.DrawTextCentered("Advertisement", {bar.origin.x + (width + 38) / 2, middle}, 15, true, kInk);
}

AdFullScreenPanel::AdFullScreenPanel(Kind kind, double seconds, std::function<void()> closed)
    : m_Kind(kind),
      m_Seconds(seconds),
      m_Closed(std::move(closed))
{
}

CGPoint AdFullScreenPanel::CloseCenter(CGSize screen)
{
    const double u = Unit(screen);
    return {screen.width - 26 * u, 26 * u};
}

double AdFullScreenPanel::CloseRadius(CGSize screen)
{
    return 14 * Unit(screen);
}

int AdFullScreenPanel::SecondsLeft() const
{
    // A negative start means Advance has not run yet, so the full time is still left.
    const double elapsed = m_Start < 0 ? 0 : m_Now - m_Start;
    // Rounds up, so 2.3 seconds left shows 3. The tiny subtraction keeps floating-point error just
    // above a whole number from adding a second.
    return std::max(0, int(std::ceil(m_Seconds - elapsed - 1e-9)));
}

void AdFullScreenPanel::Draw(UIOverlayCanvas& canvas) const
{
    const CGSize screen{double(canvas.width()), double(canvas.height())};
    const double u = Unit(screen);
    canvas.FillRoundedRect({{0, 0}, screen}, 0, kScreenTop, kScreenBottom);
    const CGPoint middle{screen.width / 2, screen.height / 2};
    const CGRect card{{middle.x - 130 * u, middle.y - 90 * u}, {260 * u, 180 * u}};
    canvas.FillRoundedRect(card, 18 * u, kCard, kCard);
    const CGRect badge{{middle.x - 22 * u, card.origin.y + 18 * u}, {44 * u, 26 * u}};
    canvas.FillRoundedRect(badge, 6 * u, kBadge, kBadge);
    canvas.DrawTextCentered("AD", {middle.x, badge.origin.y + 13 * u}, 14 * u, true, kWhite);
    canvas.DrawTextCentered(m_Kind == Kind::Video ? "Rewarded video" : "Advertisement", {middle.x, middle.y + 4 * u}, 22 * u,
                            true, kWhite);
    if (m_Kind == Kind::Video)
    {
        // A ring that empties as the seconds run, the seconds left in its middle.
        const double elapsed = m_Start < 0 ? 0 : std::min(m_Now - m_Start, m_Seconds);
        // A video of zero length counts as finished, which avoids dividing by zero.
        const double done = m_Seconds > 0 ? elapsed / m_Seconds : 1;
        const CGPoint dial{middle.x, card.origin.y + card.size.height + 50 * u};
        canvas.StrokeArc(dial, 26 * u, 5 * u, 0, 2 * M_PI, kRing);
        // The remaining part is drawn over the faint full ring: 5 of 15 seconds elapsed starts the
        // arc a third of the way round.
        canvas.StrokeArc(dial, 26 * u, 5 * u, 2 * M_PI * done, 2 * M_PI, kBadge);
        canvas.DrawTextCentered(std::to_string(SecondsLeft()), dial, 20 * u, true, kWhite);
        canvas.DrawTextCentered("Your reward comes when the video ends", {middle.x, middle.y + 46 * u}, 12 * u, false, kWhite);
        // Videos return before the cross is drawn, matching Tap and PressReturn, which ignore
        // them.
        return;
    }
    canvas.DrawTextCentered("Tap the cross to go back to the game", {middle.x, middle.y + 46 * u}, 12 * u, false, kWhite);
    const CGPoint close = CloseCenter(screen);
    const double radius = CloseRadius(screen);
    canvas.FillCircle(close, radius, kCloseFill);
    canvas.StrokeArc(close, radius, 2 * u, 0, 2 * M_PI, kWhite);
    canvas.DrawTextCentered("\u00D7", {close.x, close.y - 1 * u}, 22 * u, true, kWhite);
}

void AdFullScreenPanel::Tap(CGPoint start, CGPoint end, CGSize screen)
{
    if (m_Kind != Kind::Interstitial)
        return;
    const CGPoint close = CloseCenter(screen);
    // A finger is wider than the cross: a little room around it counts.
    const double reach = CloseRadius(screen) * 1.5;
    // Both ends of the touch must lie within reach, so sliding on or off the cross does not close
    // the ad. At width 640 the centre is (588, 52) and the reach 42.
    if (std::hypot(start.x - close.x, start.y - close.y) <= reach && std::hypot(end.x - close.x, end.y - close.y) <= reach)
        Close();
}

void AdFullScreenPanel::PressReturn()
{
    if (m_Kind == Kind::Interstitial)
        Close();
}

bool AdFullScreenPanel::Advance(double time)
{
    // The countdown starts at the first Advance, not at construction.
    if (m_Start < 0)
        m_Start = time;
    // Must be read before m_Now moves, since SecondsLeft depends on it.
    const int before = SecondsLeft();
    const double previous = m_Now;
    m_Now = time;
    if (m_Kind != Kind::Video)
        return false;
    if (m_Now - m_Start >= m_Seconds)
    {
        Close();
        // Touches no members, because the handler run by Close may have let go of this panel.
        return true;
    }
    // The ring moves every turn; redraw a few times a second.
    return before != SecondsLeft() || std::floor(previous * 8) != std::floor(m_Now * 8);
}

void AdFullScreenPanel::Close()
{
    // The handler moves to a local so it can still run if Dismiss releases the panel. Clearing the
    // member means a repeated Close cannot call it twice.
    const std::function<void()> closed = std::move(m_Closed);
    m_Closed = nullptr;
    UISystemOverlay::Shared().Dismiss(this);
    if (closed)
        closed();
}
