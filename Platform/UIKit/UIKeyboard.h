#pragma once

#include <string>

#include "Platform/UIKit/UIGeometry.h"

class UITextInputView;

// Posted on the default notification centre with the keyboard as object and a
// UIKeyboardUserInfo as user info.
extern const char* const UIKeyboardDidShowNotification;
extern const char* const UIKeyboardWillHideNotification;
extern const char* const UIKeyboardDidChangeFrameNotification;

// The user info of the keyboard's notifications: its frames before and after the change, in
// screen coordinates.
struct UIKeyboardUserInfo
{
    CGRect frameBegin;
    // UIKeyboardFrameEndUserInfoKey.
    CGRect frameEnd;
};

// The system keyboard. It stands at the bottom of the screen, as wide as the screen in the
// current interface orientation and 216 points high upright, 162 turned. It comes up when a text
// input becomes the first responder (did-show with its frame) and goes down when that input
// resigns (will-hide, its end frame below the screen). A window back end types into the first
// responder; tests do the same with typeText and pressReturn. Main thread only.
class UISystemKeyboard
{
public:
    static UISystemKeyboard& shared();

    // The text input the keyboard types into; null while the keyboard is down.
    UITextInputView* firstResponder() const { return m_FirstResponder; }
    // The keyboard's frame while it is up, in screen coordinates.
    CGRect shownFrame() const;

    // Posts the keyboard's frame change to that end frame, as the system does when the keyboard
    // changes shape or slides away.
    void postFrameChange(CGRect frameEnd);
    // Typing: the text goes into the first responder, Return and Backspace to its handlers.
    // Nothing happens while no input is the first responder.
    void typeText(const std::string& text);
    void pressReturn();
    void pressBackspace();

    // Used by UITextInputView.
    bool makeFirstResponder(UITextInputView* view);
    bool resignFirstResponder(UITextInputView* view);
    // The view is going away: it stops being the first responder without notifications.
    void forgetResponder(UITextInputView* view);

private:
    void post(const char* name, CGRect frameBegin, CGRect frameEnd);

    UITextInputView* m_FirstResponder = nullptr;
};
