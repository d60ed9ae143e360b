#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/UIGeometry.h"
#include "Platform/UIKit/UITextField.h"

class UIBarButtonItem;
class UITextInputView;
class UITextView;
class UIToolbar;
class UIView;
struct Notification;

// What the engine opens a keyboard with. The texts are UTF-8 and only read during the call;
// a null text opens empty.
struct KeyboardShowParams
{
    const char* text = nullptr;
    const char* placeholder = nullptr;
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t keyboardAppearance = 0;
    bool multiline = false;
    bool secure = false;
};

// The on-screen keyboard the scripts ask for text with: an editing view above the system
// keyboard (a one-line field in a toolbar with Done and Cancel, or a multi-line text view) that
// follows the keyboard's frame, the area the keyboard covers, and the active, done and cancelled
// states with the text, which the engine polls every frame. One instance per process, created
// at the end of launch (Initialize) or on first use (Instance). Main thread only.
class KeyboardDelegate : public UITextFieldDelegate
{
public:
    ~KeyboardDelegate() override;

    // Creates the instance; a second call is a programming error (the assertion handler ends
    // the process).
    static void Initialize();
    // The instance, created on first use.
    static KeyboardDelegate& Instance();
    // The instance, or null before the first use.
    static KeyboardDelegate* Existing();
    // Drops the instance, so that a test can launch again in the same process.
    static void DestroyInstance();
    // Around an interface rotation: the editing view and the system keyboard go down when the
    // keyboard is active, and come back once the rotation is over.
    static void StartReorientation();
    static void FinishReorientation();
    // The height of the multi-line view for a screen density in dots per inch.
    static double MultilineInputHeight(float dpi) { return dpi > 300 ? 75 : 100; }

    // Opens a keyboard (hiding an active one first); shown at the next frame.
    void setKeyboardParams(const KeyboardShowParams& params);
    void show() { showUI(); }
    void hide();
    void showUI();
    void hideUI();
    // The system takes the keyboard down.
    void systemHideKeyboard();
    // Places the editing view above the keyboard's rectangle (main-view coordinates).
    void positionInput(CGRect keyboard, float x, float y);
    void updateInputHidden();
    void shouldHideInput(bool hide);

    // The keyboard's area in the main view, with the editing view when it is shown.
    CGRect queryArea() const;
    // The initial text after a cancel, otherwise the edited text.
    std::string getText() const;
    void setText(const std::string& text);
    bool active() const { return m_Active; }
    bool done() const { return m_Done; }
    bool canceled() const { return m_Canceled; }

    // Text-input callbacks: Return and Done finish, Cancel cancels.
    bool textFieldShouldReturn(UITextField& field) override;
    void textInputDone() { hide(); }
    void textInputCancel();

    // Views and state, for the shell's tests.
    UITextField& textField() const { return *m_TextField; }
    UITextView& textView() const { return *m_TextView; }
    UIToolbar& toolbar() const { return *m_Toolbar; }
    UIView* editView() const { return m_EditView.get(); }
    UITextInputView* inputView() const { return m_InputView.get(); }
    bool inputHidden() const { return m_InputHidden; }
    int64_t keyboardType() const { return m_KeyboardType; }

private:
    KeyboardDelegate();
    void keyboardDidShow(const Notification& notification);
    void keyboardWillHide(const Notification& notification);
    void keyboardDidChangeFrame(const Notification& notification);
    // The end frame of a keyboard notification in the main view; false without user info or
    // main view.
    bool keyboardFrameInMainView(const Notification& notification, CGRect& frame) const;
    void positionInput(CGRect keyboard) { positionInput(keyboard, float(keyboard.origin.x), float(keyboard.origin.y)); }

    std::shared_ptr<UITextView> m_TextView;
    std::shared_ptr<UITextField> m_TextField;
    std::shared_ptr<UIToolbar> m_Toolbar;
    std::vector<std::shared_ptr<UIBarButtonItem>> m_ViewToolbarItems;
    std::vector<std::shared_ptr<UIBarButtonItem>> m_FieldToolbarItems;
    std::shared_ptr<UITextInputView> m_InputView;
    std::shared_ptr<UIView> m_EditView;
    CGRect m_Area;
    std::string m_InitialText;
    int64_t m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_Rotating = false;
};

// The engine's keyboard functions. Configure takes the engine's keyboard type (0..7, the same
// number; others open the default keyboard) and 0/1 flags (nonzero counts as 1).
void ZolvaConfigureKeyboard(int type, int autocorrection, int multiline, int secure, int alert, const char* text,
                            const char* placeholder);
void ZolvaPresentKeyboard();
void ZolvaDismissKeyboard();
void ZolvaReplaceKeyboardText(const char* text);
std::string ZolvaCurrentKeyboardText();
int ZolvaKeyboardActiveFlag();
int ZolvaKeyboardDoneFlag();
int ZolvaKeyboardCanceledFlag();
void ZolvaRequestKeyboardInputHidden(int hidden);
// Makes the engine's platform keyboard forward to these functions.
void InstallShellKeyboard();
