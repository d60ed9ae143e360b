#pragma once

#include <string>

// The on-screen keyboard as scripts see it: thin handles on the one platform keyboard, which
// keeps the text and the active, done and cancelled states. Main thread only.
class TouchScreenKeyboard
{
public:
    // Configures the platform keyboard and asks for it to be shown at the next repaint.
    TouchScreenKeyboard(const std::string& text, int keyboardType, bool autocorrection, bool multiline, bool secure,
                        bool alert, const std::string& placeholder);
    ~TouchScreenKeyboard() = default;

    bool IsActive() const;
    bool IsDone() const;
    bool WasCanceled() const;
    void SetInputHidden(bool hidden);
    std::string GetText() const;
    void SetText(const std::string& text);
    void SetActive(bool active);

    int GetKeyboardType() const { return m_KeyboardType; }
    const std::string& GetPlaceholder() const { return m_Placeholder; }

private:
    int m_KeyboardType;
    std::string m_Placeholder;
    bool m_Autocorrection;
    bool m_Multiline;
    bool m_Secure;
    bool m_Alert;
};

// Hides the platform keyboard; every single-mode level load starts with it.
void HideTouchScreenKeyboard();

// The platform keyboard: the shell's on-screen keyboard once the shell installs its functions
// (SetPlatformKeyboard), else a stand-in that holds the text a test types into it and reports the
// states scripts ask for. Show and hide without a created keyboard do nothing; the queries then
// answer 0.
void KeyboardCreate(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                    const char* placeholder);
void KeyboardShow();
void KeyboardHide();
int KeyboardIsActive();
int KeyboardIsDone();
int KeyboardWasCanceled();
void KeyboardSetInputHidden(bool hidden);
std::string KeyboardGetText();
// Creates the keyboard when none exists.
void KeyboardSetText(const char* text);
// The shell's keyboard functions; flags are 0 or 1, texts UTF-8 (configure's may be null).
struct PlatformKeyboardFunctions
{
    void (*configure)(int type, int autocorrection, int multiline, int secure, int alert, const char* text,
                      const char* placeholder);
    void (*present)();
    void (*dismiss)();
    void (*replaceText)(const char* text);
    std::string (*currentText)();
    int (*activeFlag)();
    int (*doneFlag)();
    int (*canceledFlag)();
    void (*requestInputHidden)(int hidden);
};
// Not owned; must stay valid while installed. Null brings the stand-in back.
void SetPlatformKeyboard(const PlatformKeyboardFunctions* functions);

// The stand-in only. What a user does on the keyboard: finishes or cancels the input.
void KeyboardFinish(bool cancelled);
// What the keyboard was last created with; all zero before the first.
struct KeyboardOptions
{
    int keyboardType = 0;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};
KeyboardOptions KeyboardGetOptions();
// Forgets the keyboard (process shut-down and tests).
void KeyboardDestroy();

// The pending show request that the next repaint (ZolvaRepaintHook) turns into KeyboardShow.
void RequestKeyboardShow();
// Shows the keyboard when a show was requested, and clears the request.
void KeyboardRepaintHook();
