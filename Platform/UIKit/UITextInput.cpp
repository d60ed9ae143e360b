/*
 * Edits UTF-8 text around one selection and leaves the question of who is first responder to the
 * shared system keyboard. Edits keep start at or before end and finish with an empty selection.
 * Offsets coming from outside pass through CharacterBoundary, so an edit does not split a
 * character.
 */
#include "Platform/UIKit/UITextInput.h"

#include <algorithm>

#include "Platform/UIKit/UIKeyboard.h"

namespace
{
bool IsContinuationByte(char c)
{
    // UTF-8 bytes after the first of a character have the form 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The offset clamped to the text and moved back to the start of its character.
size_t CharacterBoundary(const std::string& text, size_t offset)
{
    offset = std::min(offset, text.size());
    while (offset > 0 && offset < text.size() && IsContinuationByte(text[offset]))
        --offset;
    return offset;
}
} // namespace

UITextInputView::~UITextInputView()
{
    // A destroyed view cannot stay the one the keyboard types into.
    UISystemKeyboard::shared().forgetResponder(this);
}

void UITextInputView::setText(const std::string& text)
{
    m_Text = text;
    m_SelectionStart = m_SelectionEnd = m_Text.size();
}

void UITextInputView::setSelectedRange(size_t start, size_t end)
{
    // Either order is accepted: (5, 2) selects from 2 to 5.
    m_SelectionStart = CharacterBoundary(m_Text, std::min(start, end));
    m_SelectionEnd = CharacterBoundary(m_Text, std::max(start, end));
}

void UITextInputView::insertText(const std::string& text)
{
    // With a caret the replaced length is zero, which makes this a plain insertion.
    m_Text.replace(m_SelectionStart, m_SelectionEnd - m_SelectionStart, text);
    m_SelectionStart += text.size();
    m_SelectionEnd = m_SelectionStart;
}

void UITextInputView::deleteBackward()
{
    if (m_SelectionStart == m_SelectionEnd)
    {
        if (m_SelectionStart == 0)
            return;
        // In "aé" (3 bytes) with the caret at 3, offset 2 is inside the é, so the start moves back
        // to 1 and both its bytes go.
        m_SelectionStart = CharacterBoundary(m_Text, m_SelectionStart - 1);
    }
    m_Text.erase(m_SelectionStart, m_SelectionEnd - m_SelectionStart);
    m_SelectionEnd = m_SelectionStart;
}

bool UITextInputView::becomeFirstResponder()
{
    return UISystemKeyboard::shared().makeFirstResponder(this);
}

bool UITextInputView::resignFirstResponder()
{
    return UISystemKeyboard::shared().resignFirstResponder(this);
}

bool UITextInputView::isFirstResponder() const
{
    return UISystemKeyboard::shared().firstResponder() == this;
}
