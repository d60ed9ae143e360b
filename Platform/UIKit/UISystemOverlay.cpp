/*
 * Keeps the stack of system panels, feeds them touches, Return and time, and turns them into one
 * picture that is blended over the frame. Input handlers and panel changes only set a dirty flag;
 * Update later redraws into a new canvas and publishes it with its filled region. The mutex guards
 * just that published pair, which is what lets Compose run on another thread, while panels and
 * touches stay on the main thread. A published canvas is replaced, not redrawn, so a reader may
 * keep using the one it holds.
 */
#include "Platform/UIKit/UISystemOverlay.h"

#include <algorithm>

UISystemOverlay& UISystemOverlay::Shared()
{
    static UISystemOverlay overlay;
    return overlay;
}

void UISystemOverlay::Show(std::shared_ptr<UIOverlayPanel> panel)
{
    if (!panel || IsShown(panel.get()))
        return;
    m_Panels.push_back(std::move(panel));
    m_Dirty = true;
}

void UISystemOverlay::Dismiss(const UIOverlayPanel* panel)
{
    const auto it = std::find_if(m_Panels.begin(), m_Panels.end(), [&](const auto& p) { return p.get() == panel; });
    if (it == m_Panels.end())
        return;
    // The panel may be the one running: it stays alive until the call that dismissed it returns.
    const std::shared_ptr<UIOverlayPanel> keep = *it;
    m_Panels.erase(it);
    m_Dirty = true;
}

bool UISystemOverlay::IsShown(const UIOverlayPanel* panel) const
{
    return std::any_of(m_Panels.begin(), m_Panels.end(), [&](const auto& p) { return p.get() == panel; });
}

UIOverlayPanel* UISystemOverlay::TopModal() const
{
    // Walked from the newest, so a modal panel shown over another answers first and non-modal ones
    // are passed over.
    for (auto it = m_Panels.rbegin(); it != m_Panels.rend(); ++it)
    {
        if ((*it)->IsModal())
            return it->get();
    }
    return nullptr;
}

bool UISystemOverlay::TakesInput() const
{
    return TopModal() != nullptr;
}

std::vector<UITouchInput> UISystemOverlay::RouteTouches(const std::vector<UITouchInput>& inputs)
{
    std::vector<UITouchInput> forGame;
    for (const UITouchInput& input : inputs)
    {
        auto owned = m_Touches.find(input.id);
        if (owned == m_Touches.end())
        {
            UIOverlayPanel* top = TopModal();
            // A finger already down in the game when a panel appears is not in m_Touches, so its
            // moves and its end still go to the game.
            if (input.phase != UITouchPhaseBegan || top == nullptr)
            {
                forGame.push_back(input);
                continue;
            }
            const auto it = std::find_if(m_Panels.begin(), m_Panels.end(), [&](const auto& p) { return p.get() == top; });
            owned = m_Touches.emplace(input.id, OwnedTouch{*it, input.location}).first;
        }
        // Moves are swallowed here: the panel hears of a touch once, when it ends.
        if (input.phase != UITouchPhaseEnded && input.phase != UITouchPhaseCancelled)
            continue;
        // Copied and erased before Tap, because Tap runs panel code that may call back into the
        // overlay and change m_Touches.
        const OwnedTouch touch = owned->second;
        m_Touches.erase(owned);
        const std::shared_ptr<UIOverlayPanel> panel = touch.panel.lock();
        // A cancelled touch, or one whose panel was dismissed before the finger lifted, gives no
        // tap, and the game does not see it either.
        if (input.phase == UITouchPhaseEnded && panel && IsShown(panel.get()))
        {
            panel->Tap(touch.start, input.location, m_Screen);
            m_Dirty = true;
        }
    }
    return forGame;
}

bool UISystemOverlay::PressReturn()
{
    UIOverlayPanel* top = TopModal();
    if (top == nullptr)
        return false;
    const auto it = std::find_if(m_Panels.begin(), m_Panels.end(), [&](const auto& p) { return p.get() == top; });
    // Shared ownership is taken first, since the panel may dismiss itself while handling the key.
    const std::shared_ptr<UIOverlayPanel> keep = *it;
    keep->PressReturn();
    m_Dirty = true;
    return true;
}

void UISystemOverlay::Update(double time, CGSize screen)
{
    if (screen.width != m_Screen.width || screen.height != m_Screen.height)
        m_Dirty = true;
    m_Screen = screen;
    // A panel's step may show or dismiss panels.
    const std::vector<std::shared_ptr<UIOverlayPanel>> panels = m_Panels;
    for (const std::shared_ptr<UIOverlayPanel>& panel : panels)
    {
        // IsShown skips a panel that an earlier one dismissed during this same turn.
        if (IsShown(panel.get()) && panel->Advance(time))
            m_Dirty = true;
    }
    if (!m_Dirty)
        return;
    m_Dirty = false;
    std::shared_ptr<UIOverlayCanvas> picture;
    UIOverlayRegion region;
    // With no panels left the picture stays null, and publishing that takes the old one off the
    // screen.
    if (!m_Panels.empty())
    {
        picture = std::make_shared<UIOverlayCanvas>(int(screen.width), int(screen.height));
        for (const std::shared_ptr<UIOverlayPanel>& panel : m_Panels)
            panel->Draw(*picture);
        // Only the rows and columns that hold something go over the frame.
        const std::vector<uint8_t>& pixels = picture->pixels();
        // Starts as an empty box: x1 is still -1 after the scan when no pixel holds anything.
        int x0 = picture->width(), y0 = picture->height(), x1 = -1, y1 = -1;
        for (int y = 0; y < picture->height(); ++y)
            for (int x = 0; x < picture->width(); ++x)
            {
                // Four bytes a pixel; a zero in the fourth marks the pixel as empty.
                if (pixels[(size_t(y) * picture->width() + x) * 4 + 3] == 0)
                    continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        if (x1 < 0)
            picture.reset();
        else
            region = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    // Locked only for the swap, so drawing the panels does not hold up Compose.
    std::lock_guard<std::mutex> lock(m_PictureMutex);
    m_Picture = std::move(picture);
    m_Region = region;
}

void UISystemOverlay::Compose(uint32_t framebuffer, uint32_t width, uint32_t height)
{
    std::shared_ptr<const UIOverlayCanvas> picture;
    UIOverlayRegion region;
    {
        std::lock_guard<std::mutex> lock(m_PictureMutex);
        // The copied pointer keeps the canvas alive after the lock is released, even if Update or
        // Reset replaces it during the draw.
        picture = m_Picture;
        region = m_Region;
    }
    if (picture)
        UIOverlayCompositor::Draw(*picture, region, framebuffer, width, height);
}

std::shared_ptr<const UIOverlayCanvas> UISystemOverlay::picture() const
{
    std::lock_guard<std::mutex> lock(m_PictureMutex);
    return m_Picture;
}

void UISystemOverlay::Reset()
{
    m_Panels.clear();
    m_Touches.clear();
    m_Dirty = false;
    std::lock_guard<std::mutex> lock(m_PictureMutex);
    m_Picture.reset();
    m_Region = {};
}
