#pragma once

#include <string>

#include "Platform/UIKit/UITextInput.h"

class UITextField;

enum : int64_t
{
    UITextBorderStyleRoundedRect = 3,
    UITextFieldViewModeWhileEditing = 1,
};

// What a text field asks of its owner. Defaults answer as the platform does.
class UITextFieldDelegate
{
public:
    virtual ~UITextFieldDelegate() = default;
    // The Return key: YES lets the field process it (a field inserts nothing).
    virtual bool textFieldShouldReturn(UITextField& field) { return true; }
};

// A one-line text input. The delegate is borrowed and must outlive the field's use of it.
class UITextField : public UITextInputView
{
public:
    explicit UITextField(CGRect frame) : UITextInputView(frame) {}

    int64_t borderStyle = 0;
    int64_t clearButtonMode = 0;
    std::string placeholder;
    UITextFieldDelegate* delegate = nullptr;

    void returnKeyPressed() override;
};
