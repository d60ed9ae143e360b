#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Platform/UIKit/UISystemOverlay.h"

// A system dialog over a dimmed game: a rounded card with a bold title, a message and a row of
// buttons (the first is the cancel button, which Return presses). The layout scales with the
// screen's width. The handler says what a button does; it usually takes the dialog down.
class UIDialogPanel : public UIOverlayPanel
{
public:
    using Handler = std::function<void(UIDialogPanel& panel, size_t button)>;

    UIDialogPanel(std::string title, std::string message, std::vector<std::string> buttons, Handler handler);

    void Draw(UIOverlayCanvas& canvas) const override;
    void Tap(CGPoint start, CGPoint end, CGSize screen) override;
    void PressReturn() override { PressButton(0); }

    struct Layout
    {
        double unit = 1;
        CGRect card;
        double titleTop = 0, messageTop = 0;
        std::vector<CGRect> buttons;
    };
    // Where the card and its buttons stand on a screen of that size.
    Layout LayOut(CGSize screen) const;

    const std::string& title() const { return m_Title; }
    const std::string& message() const { return m_Message; }
    const std::vector<std::string>& buttons() const { return m_Buttons; }
    // The button's middle on a screen of that size, where a tap presses it.
    CGPoint ButtonCenter(size_t button, CGSize screen) const;
    // A button answers as if tapped; the handler may run no more once cleared (its owner went).
    void PressButton(size_t button);
    void ClearHandler() { m_Handler = nullptr; }

private:
    Handler m_Handler;
    std::string m_Title;
    std::string m_Message;
    std::vector<std::string> m_Buttons;
};
