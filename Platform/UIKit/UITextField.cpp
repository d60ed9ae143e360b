/*
 * Passes the Return key to the delegate, ignoring its answer.
 */
#include "Platform/UIKit/UITextField.h"

void UITextField::returnKeyPressed()
{
    if (delegate != nullptr)
        delegate->textFieldShouldReturn(*this);
}
