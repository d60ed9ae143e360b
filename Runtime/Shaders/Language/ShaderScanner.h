#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Shaders/Language/ShaderSemanticValue.h"

class ShaderErrors;

// The shader-language scanner. One text is scanned at a time (process-wide state, main
// thread only); messages go to the error set given to Begin.
namespace ShaderScanner
{
// Copies the text, starts at line 1 in the initial state.
void Begin(const char* text, size_t length, ShaderErrors& errors);
// The next token code, 0 at the end of the text; GetValue holds its value. Texts in the
// value are the caller's to release with FreeTokenText.
int NextToken();
const ShaderSemanticValue& GetValue();
// Frees the copy and resets every scanner variable.
void End();

int GetLine();
ShaderErrors* GetErrors();
} // namespace ShaderScanner

// Token texts are heap copies under the "Shader" label.
char* CopyTokenText(const char* text, size_t length);
void FreeTokenText(char* text);
