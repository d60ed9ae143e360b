#include "Runtime/Player/iOS/TouchScreenKeyboard.h"

namespace
{
// While exists is false, show, hide and finish do nothing and the state queries answer 0.
struct PlatformKeyboard
{
    bool exists = false;
    bool shown = false;
    bool done = false;
    bool cancelled = false;
    KeyboardOptions options;
    std::string text;
    std::string placeholder;
};

PlatformKeyboard s_Keyboard;
// Remembered across keyboards, as the platform's input-field setting is.
bool s_InputHidden = false;
bool s_ShowRequested = false;
const PlatformKeyboardFunctions* s_Platform = nullptr;
} // namespace

void SetPlatformKeyboard(const PlatformKeyboardFunctions* functions)
{
    s_Platform = functions;
}

void KeyboardCreate(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                    const char* placeholder)
{
    // An installed table takes the whole call and leaves s_Keyboard untouched, so
    // KeyboardGetOptions does not reflect keyboards configured this way.
    if (s_Platform != nullptr)
        return s_Platform->configure(keyboardType, autocorrection, multiline, secure, alert, text, placeholder);
    // A keyboard still on screen is hidden first, so the new one reads as inactive until it is
    // shown.
    KeyboardHide();
    s_Keyboard.exists = true;
    s_Keyboard.options.keyboardType = keyboardType;
    s_Keyboard.options.autocorrection = autocorrection;
    s_Keyboard.options.multiline = multiline;
    s_Keyboard.options.secure = secure;
    s_Keyboard.options.alert = alert;
    // Building a std::string from a null pointer is undefined, so null becomes empty text.
    s_Keyboard.text = text != nullptr ? text : "";
    s_Keyboard.placeholder = placeholder != nullptr ? placeholder : "";
    s_Keyboard.done = false;
    s_Keyboard.cancelled = false;
}

void KeyboardShow()
{
    if (s_Platform != nullptr)
        return s_Platform->present();
    if (s_Keyboard.exists)
        s_Keyboard.shown = true;
}

void KeyboardHide()
{
    if (s_Platform != nullptr)
        return s_Platform->dismiss();
    if (s_Keyboard.exists)
        s_Keyboard.shown = false;
}

int KeyboardIsActive()
{
    if (s_Platform != nullptr)
        return s_Platform->activeFlag();
    return s_Keyboard.exists && s_Keyboard.shown ? 1 : 0;
}

int KeyboardIsDone()
{
    if (s_Platform != nullptr)
        return s_Platform->doneFlag();
    // Stays 1 after the keyboard is hidden, until the next create or destroy.
    return s_Keyboard.exists && s_Keyboard.done ? 1 : 0;
}

int KeyboardWasCanceled()
{
    if (s_Platform != nullptr)
        return s_Platform->canceledFlag();
    // KeyboardFinish(true) sets both flags, so a cancelled input also counts as done.
    return s_Keyboard.exists && s_Keyboard.cancelled ? 1 : 0;
}

void KeyboardSetInputHidden(bool hidden)
{
    if (s_Platform != nullptr)
        return s_Platform->requestInputHidden(hidden ? 1 : 0);
    s_InputHidden = hidden;
}

std::string KeyboardGetText()
{
    if (s_Platform != nullptr)
        return s_Platform->currentText();
    return s_Keyboard.text;
}

void KeyboardSetText(const char* text)
{
    if (s_Platform != nullptr)
        return s_Platform->replaceText(text != nullptr ? text : "");
    // Setting text before any create gives a keyboard with default options, which KeyboardShow can
    // then show.
    s_Keyboard.exists = true;
    s_Keyboard.text = text != nullptr ? text : "";
}

void KeyboardFinish(bool cancelled)
{
    if (!s_Keyboard.exists)
        return;
    // Finishing also hides: afterwards active is 0 and done is 1, and the text can still be read.
    s_Keyboard.done = true;
    s_Keyboard.cancelled = cancelled;
    s_Keyboard.shown = false;
}

KeyboardOptions KeyboardGetOptions()
{
    return s_Keyboard.options;
}

void KeyboardDestroy()
{
    // The input-hidden setting and the installed platform table survive this.
    s_Keyboard = PlatformKeyboard();
    // Otherwise the next repaint would act on a request made for the forgotten keyboard.
    s_ShowRequested = false;
}

void RequestKeyboardShow()
{
    s_ShowRequested = true;
}

void KeyboardRepaintHook()
{
    if (!s_ShowRequested)
        return;
    // Several requests before one repaint lead to a single show.
    KeyboardShow();
    s_ShowRequested = false;
}

TouchScreenKeyboard::TouchScreenKeyboard(const std::string& text, int keyboardType, bool autocorrection, bool multiline,
                                         bool secure, bool alert, const std::string& placeholder)
    : m_KeyboardType(keyboardType),
      m_Placeholder(placeholder),
      m_Autocorrection(autocorrection),
      m_Multiline(multiline),
      m_Secure(secure),
      m_Alert(alert)
{
    // Replaces the text, options and states of the shared keyboard, so older handles answer for
    // this one from now on. Only the members copied above stay with each handle.
    KeyboardCreate(keyboardType, autocorrection, multiline, secure, alert, text.c_str(), placeholder.c_str());
    RequestKeyboardShow();
}

bool TouchScreenKeyboard::IsActive() const
{
    return KeyboardIsActive() != 0;
}

bool TouchScreenKeyboard::IsDone() const
{
    return KeyboardIsDone() != 0;
}

bool TouchScreenKeyboard::WasCanceled() const
{
    return KeyboardWasCanceled() != 0;
}

void TouchScreenKeyboard::SetInputHidden(bool hidden)
{
    KeyboardSetInputHidden(hidden);
}

std::string TouchScreenKeyboard::GetText() const
{
    return KeyboardGetText();
}

void TouchScreenKeyboard::SetText(const std::string& text)
{
    KeyboardSetText(text.c_str());
}

void TouchScreenKeyboard::SetActive(bool active)
{
    // Takes effect at once, unlike the constructor's show, which waits for a repaint.
    if (active)
        KeyboardShow();
    else
        KeyboardHide();
}

void HideTouchScreenKeyboard()
{
    KeyboardHide();
}
