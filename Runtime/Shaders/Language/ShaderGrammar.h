#pragma once

#include "Runtime/Shaders/Language/ParserRecords.h"

// Parses the text given to ShaderScanner::Begin into shader, reporting into the scanner's
// error set. Returns 0 when accepted, 1 on a syntax error, 2 when the parser stack is
// exhausted. Whatever was built stays in shader. The pass-state stack must hold the default
// state; entries pushed by the parse are popped before returning.
int ParseShaderGrammar(Quorvel::ParserShader& shader);

// "Parse error: <message>" at the scanner's current line, as an error.
void ReportParseError(const char* message);

// The stack of pass states the commands change; the current entry is the last.
void PushPassState();
void PopPassState();
Quorvel::ParserPassState& CurrentPassState();
int GetPassStateDepth();
// Pushes a copy of state as a new bottom-level entry (the defaults of a build).
void PushPassState(const Quorvel::ParserPassState& state);
void ClearPassStates();

// The renderer whose sub-programs are kept; -1 (the default) asks the current device.
void SetGrammarRendererType(int rendererType);
