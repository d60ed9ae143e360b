/*
 * Lays out, draws and answers a modal card whose geometry is never cached. Drawing, taps and
 * button centres each call LayOut with a screen size, so what is seen and what can be pressed
 * agree as long as they are given the same size. Taps and Return both end in PressButton, which
 * hands the button's index to the handler.
 */
#include "Platform/UIKit/UIDialogPanel.h"

#include <algorithm>

namespace
{
const UIOverlayColor kDim{0, 0, 0, 110};
const UIOverlayColor kShadow{0, 0, 0, 60};
const UIOverlayColor kCardTop{255, 255, 255, 255};
const UIOverlayColor kCardBottom{236, 238, 244, 255};
const UIOverlayColor kTitle{20, 20, 24, 255};
const UIOverlayColor kMessage{60, 60, 68, 255};
const UIOverlayColor kButtonTop{52, 146, 255, 255};
const UIOverlayColor kButtonBottom{18, 104, 222, 255};
const UIOverlayColor kButtonText{255, 255, 255, 255};

constexpr double kCardWidth = 270;
constexpr double kTitleSize = 17;
constexpr double kMessageSize = 13;
constexpr double kButtonHeight = 40;
}

UIDialogPanel::UIDialogPanel(std::string title, std::string message, std::vector<std::string> buttons, Handler handler)
    : m_Handler(std::move(handler)),
      m_Title(std::move(title)),
      m_Message(std::move(message)),
      m_Buttons(std::move(buttons))
{
    // At least one button must exist: LayOut divides by the count and subtracts one from it, and
    // Return presses index 0.
    if (m_Buttons.empty())
        m_Buttons.push_back("");
}

UIDialogPanel::Layout UIDialogPanel::LayOut(CGSize screen) const
{
    Layout layout;
    // One unit is a 320th of the screen's width, held between 1 and 3: a width of 640 gives 2, so
    // the card is 540 wide and starts at x = 50.
    layout.unit = std::clamp(screen.width / 320, 1.0, 3.0);
    const double u = layout.unit;
    const double width = kCardWidth * u;
    const double textWidth = width - 32 * u;
    // Text is measured with the same width, size and weight that Draw passes, so the reserved
    // height fits the lines drawn. An empty title takes no height, though the gap of 8 units below
    // it stays.
    const double titleHeight =
        m_Title.empty() ? 0 : UIOverlayCanvas::WrapText(m_Title, textWidth, kTitleSize * u, true).size() * kTitleSize * 1.3 * u;
    const double messageHeight =
        UIOverlayCanvas::WrapText(m_Message, textWidth, kMessageSize * u, false).size() * kMessageSize * 1.3 * u;
    const double height = 20 * u + titleHeight + 8 * u + messageHeight + 18 * u + kButtonHeight * u + 14 * u;
    layout.card = {{(screen.width - width) / 2, (screen.height - height) / 2}, {width, height}};
    layout.titleTop = layout.card.origin.y + 20 * u;
    layout.messageTop = layout.titleTop + titleHeight + 8 * u;
    const double gap = 10 * u;
    const double buttonTop = layout.card.origin.y + height - 14 * u - kButtonHeight * u;
    const double rowWidth = width - 28 * u;
    // At unit 1 the row is 242 wide, so two buttons get (242 - 10) / 2 = 116 each, at 14 and 140
    // from the card's left edge, which leaves 14 on the right.
    const double buttonWidth = (rowWidth - gap * double(m_Buttons.size() - 1)) / double(m_Buttons.size());
    for (size_t i = 0; i < m_Buttons.size(); ++i)
    {
        const double left = layout.card.origin.x + 14 * u + double(i) * (buttonWidth + gap);
        layout.buttons.push_back({{left, buttonTop}, {buttonWidth, kButtonHeight * u}});
    }
    return layout;
}

void UIDialogPanel::Draw(UIOverlayCanvas& canvas) const
{
    const CGSize screen{double(canvas.width()), double(canvas.height())};
    const Layout layout = LayOut(screen);
    const double u = layout.unit;
    canvas.FillRect({{0, 0}, screen}, kDim);
    // The shadow is the card's own shape moved down 4 units; it has to be drawn before the card,
    // which then covers all but its lower rim.
    CGRect shadow = layout.card;
    shadow.origin.y += 4 * u;
    canvas.FillRoundedRect(shadow, 14 * u, kShadow, kShadow);
    canvas.FillRoundedRect(layout.card, 14 * u, kCardTop, kCardBottom);
    const double middle = layout.card.origin.x + layout.card.size.width / 2;
    const double textWidth = layout.card.size.width - 32 * u;
    if (!m_Title.empty())
        canvas.DrawWrappedText(m_Title, {middle, layout.titleTop}, textWidth, kTitleSize * u, true, kTitle);
    canvas.DrawWrappedText(m_Message, {middle, layout.messageTop}, textWidth, kMessageSize * u, false, kMessage);
    for (size_t i = 0; i < m_Buttons.size(); ++i)
    {
        const CGRect& button = layout.buttons[i];
        canvas.FillRoundedRect(button, 10 * u, kButtonTop, kButtonBottom);
        canvas.DrawTextCentered(m_Buttons[i], {button.origin.x + button.size.width / 2, button.origin.y + button.size.height / 2},
                                kTitleSize * u, true, kButtonText);
    }
}

void UIDialogPanel::Tap(CGPoint start, CGPoint end, CGSize screen)
{
    const Layout layout = LayOut(screen);
    for (size_t i = 0; i < layout.buttons.size(); ++i)
    {
        // Both ends of the touch must lie in the same button, so sliding off before lifting
        // presses nothing.
        if (layout.buttons[i].Contains(start) && layout.buttons[i].Contains(end))
        {
            PressButton(i);
            // Leaving at once matters: the handler may have taken the panel down, and nothing of
            // it is read after the call.
            return;
        }
    }
}

CGPoint UIDialogPanel::ButtonCenter(size_t button, CGSize screen) const
{
    const Layout layout = LayOut(screen);
    if (button >= layout.buttons.size())
        return {-1, -1};
    const CGRect& rect = layout.buttons[button];
    return {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
}

void UIDialogPanel::PressButton(size_t button)
{
    // The handler may clear or replace itself, or release this panel's owner, while it runs.
    const Handler handler = m_Handler;
    if (handler && button < m_Buttons.size())
        handler(*this, button);
}
