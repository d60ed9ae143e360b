#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/UIKit/UIView.h"

// Keyboard traits of a text input, in the platform's numbers.
enum : int64_t
{
    UIKeyboardTypeDefault = 0,
    UIKeyboardTypeNumberPad = 4,
    UITextAutocorrectionTypeDefault = 0,
    UITextAutocorrectionTypeNo = 1,
    UIKeyboardAppearanceDefault = 0,
    UIKeyboardAppearanceAlert = 1,
    UIReturnKeyDefault = 0,
    UIReturnKeyDone = 9,
};

// A font by name and size; the system font has the empty name.
struct UIFont
{
    std::string name;
    double pointSize = 0;
    static UIFont systemFontOfSize(double size) { return {"", size}; }
};

// A view that edits text with the system keyboard: its keyboard traits, its text with one
// selection (byte offsets into the UTF-8 text; a caret is an empty selection), and the first
// responder. Becoming the first responder brings the system keyboard up (UISystemKeyboard);
// the keyboard types into the first responder. Main thread only.
class UITextInputView : public UIView
{
public:
    explicit UITextInputView(CGRect frame) : UIView(frame) {}
    ~UITextInputView() override;

    int64_t keyboardType = UIKeyboardTypeDefault;
    int64_t autocorrectionType = UITextAutocorrectionTypeDefault;
    int64_t keyboardAppearance = UIKeyboardAppearanceDefault;
    int64_t returnKeyType = UIReturnKeyDefault;
    bool secureTextEntry = false;
    UIFont font;
    // Shown above the keyboard while this view is the first responder; stored only.
    std::shared_ptr<UIView> inputAccessoryView;

    const std::string& text() const { return m_Text; }
    // Replaces the text; the caret goes to its end.
    void setText(const std::string& text);

    // The selection; both offsets are clamped to the text and kept on character boundaries.
    size_t selectionStart() const { return m_SelectionStart; }
    size_t selectionEnd() const { return m_SelectionEnd; }
    void setSelectedRange(size_t start, size_t end);
    // Replaces the selection with the text and puts the caret after it.
    void insertText(const std::string& text);
    // Removes the selection, or the character before the caret.
    void deleteBackward();
    // The keyboard's Return key.
    virtual void returnKeyPressed() = 0;

    // True when this view is (now) the first responder; the keyboard posts its did-show.
    bool becomeFirstResponder();
    // True when this view is no longer the first responder; the keyboard posts its will-hide
    // when it was.
    bool resignFirstResponder();
    bool isFirstResponder() const;

private:
    std::string m_Text;
    size_t m_SelectionStart = 0;
    size_t m_SelectionEnd = 0;
};
