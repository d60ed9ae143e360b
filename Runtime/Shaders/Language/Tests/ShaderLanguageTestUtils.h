/*
 * Runs shader source through the scanner alone or through the whole grammar, and turns the outcome
 * into plain values a test can compare. Both paths use the scanner's static interface, so each
 * brackets its work with ShaderScanner::Begin and End and handles one source at a time. Messages
 * then flattens the collected errors into text.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/Shaders/Language/ParserRecords.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Language/ShaderGrammar.h"
#include "Runtime/Shaders/Language/ShaderScanner.h"
#include "ShaderGrammarParser.h"

// One scanned token; texts are copied out and released.
struct ScannedToken
{
    int code;
    int value;
    float number;
    std::string text;
};

inline bool IsValueToken(int code)
{
    // These codes carry an integer in the semantic value. A code missing here leaves
    // ScannedToken::value at 0, so a new valued token must be added.
    switch (code)
    {
        case T_TEXTURESOURCE:
        case T_TEXTUREDIMENSION:
        case T_TEXGENMODE:
        case T_CHANNELTARGET:
        case T_COMPAREFUNCTION:
        case T_FOGMODE:
        case T_STENCILOPERATION:
        case T_COLORMATERIALVALUE:
        case T_COLORMASKVALUE:
        case T_BLENDFACTOR:
        case T_BLENDOPERATION:
        case T_CULLFACE:
            return true;
        default:
            return false;
    }
}

inline std::vector<ScannedToken> ScanAll(const std::string& source, ShaderErrors& errors, int* endLine = nullptr)
{
    std::vector<ScannedToken> tokens;
    ShaderScanner::Begin(source.data(), source.size(), errors);
    for (int code = ShaderScanner::NextToken(); code != 0; code = ShaderScanner::NextToken())
    {
        const ShaderSemanticValue& value = ShaderScanner::GetValue();
        ScannedToken token = {code, 0, 0.0f, ""};
        // The text is copied before FreeTokenText releases it, so the returned tokens stay usable
        // after the scan.
        if (code == T_IDENTIFIER || code == T_STRING || code == T_BRACKETNAME)
        {
            token.text = value.text;
            FreeTokenText(value.text);
        }
        else if (code == T_NUMBER)
            token.number = value.number;
        else if (IsValueToken(code))
            token.value = value.value;
        tokens.push_back(token);
    }
    if (endLine)
        *endLine = ShaderScanner::GetLine();
    ShaderScanner::End();
    return tokens;
}

// Parses source over a default pass state, as a shader build does.
inline int ParseText(const std::string& source, Quorvel::ParserShader& shader, ShaderErrors& errors)
{
    // The state is in place before parsing starts, and ClearPassStates afterwards keeps it from
    // carrying into the next parse.
    PushPassState(Quorvel::ParserPassState());
    ShaderScanner::Begin(source.data(), source.size(), errors);
    int result = ParseShaderGrammar(shader);
    ShaderScanner::End();
    ClearPassStates();
    return result;
}

inline std::vector<std::string> Messages(const ShaderErrors& errors)
{
    std::vector<std::string> messages;
    for (const ShaderError& error : errors.GetErrors())
        messages.push_back(error.message);
    return messages;
}
