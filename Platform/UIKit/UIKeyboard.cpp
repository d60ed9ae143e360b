/*
 * Tracks which text input has the focus, routes typing to it and announces the keyboard's coming
 * and going. The first-responder pointer is the only state: null means the keyboard is down. Focus
 * changes update that pointer before they post, so an observer that asks for the first responder
 * gets the new answer.
 */
#include "Platform/UIKit/UIKeyboard.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITextInput.h"

const char* const UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";

namespace
{
// The keyboard's frame just below the screen, where it slides in from and out to.
CGRect HiddenFrame(CGRect shown)
{
    // On a screen 480 points high, a frame at y 264 with height 216 moves to y 480.
    shown.origin.y += shown.size.height;
    return shown;
}
} // namespace

UISystemKeyboard& UISystemKeyboard::shared()
{
    static UISystemKeyboard keyboard;
    return keyboard;
}

CGRect UISystemKeyboard::shownFrame() const
{
    const int64_t orientation = UIApplication::shared().statusBarOrientation();
    const CGRect screen = UIScreen::mainScreen().boundsForOrientation(orientation);
    const double height = orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight ? 162 : 216;
    return {{0, screen.size.height - height}, {screen.size.width, height}};
}

void UISystemKeyboard::post(const char* name, CGRect frameBegin, CGRect frameEnd)
{
    // The info lives on this stack frame, so an observer must copy the frames and not keep the
    // pointer.
    const UIKeyboardUserInfo info{frameBegin, frameEnd};
    NotificationCenter::Default().Post(name, this, &info);
}

void UISystemKeyboard::postFrameChange(CGRect frameEnd)
{
    // This only announces: neither the first responder nor shownFrame changes.
    post(UIKeyboardDidChangeFrameNotification, shownFrame(), frameEnd);
}

void UISystemKeyboard::typeText(const std::string& text)
{
    if (m_FirstResponder != nullptr)
        m_FirstResponder->insertText(text);
}

void UISystemKeyboard::pressReturn()
{
    if (m_FirstResponder != nullptr)
        m_FirstResponder->returnKeyPressed();
}

void UISystemKeyboard::pressBackspace()
{
    if (m_FirstResponder != nullptr)
        m_FirstResponder->deleteBackward();
}

bool UISystemKeyboard::makeFirstResponder(UITextInputView* view)
{
    if (m_FirstResponder == view)
        return true;
    // Focus moving between inputs keeps the keyboard up.
    const bool wasUp = m_FirstResponder != nullptr;
    m_FirstResponder = view;
    if (!wasUp)
        post(UIKeyboardDidShowNotification, HiddenFrame(shownFrame()), shownFrame());
    return true;
}

bool UISystemKeyboard::resignFirstResponder(UITextInputView* view)
{
    // A late resign from an input that already lost the focus must not take the keyboard from the
    // new one.
    if (m_FirstResponder != view)
        return true;
    m_FirstResponder = nullptr;
    post(UIKeyboardWillHideNotification, shownFrame(), HiddenFrame(shownFrame()));
    return true;
}

// The pointer does not own the view, so a view must be forgotten before it is destroyed, or the
// next key press would reach freed memory.
void UISystemKeyboard::forgetResponder(UITextInputView* view)
{
    if (m_FirstResponder == view)
        m_FirstResponder = nullptr;
}
