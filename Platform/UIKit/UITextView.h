#pragma once

#include "Platform/UIKit/UITextInput.h"

// A multi-line text input: the Return key breaks the line.
class UITextView : public UITextInputView
{
public:
    explicit UITextView(CGRect frame) : UITextInputView(frame) {}

    void returnKeyPressed() override { insertText("\n"); }
};
