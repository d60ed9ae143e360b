/*
 * Checks the shader scanner by feeding it short sources and comparing tokens, line counts and
 * reported errors. Tables of cases drive the parameterised tests: a fixture takes one case, scans
 * it through ScanAll and compares the outcome with what the case expects. Two plain tests cover
 * directives that report messages and a source that contains a zero byte. Every test makes its own
 * ShaderErrors, so messages do not pass from one case to another.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Runtime/Shaders/Language/Tests/ShaderLanguageTestUtils.h"

namespace
{
struct TokenCase
{
    const char* source;
    std::vector<ScannedToken> expected;
};

// The helpers zero the fields their token kind does not use, matching what ScanAll leaves there,
// so the test can compare all four fields of any token.
ScannedToken Tok(int code) { return {code, 0, 0.0f, ""}; }
ScannedToken Val(int code, int value) { return {code, value, 0.0f, ""}; }
ScannedToken Num(float number) { return {T_NUMBER, 0, number, ""}; }
ScannedToken Text(int code, const char* text) { return {code, 0, 0.0f, text}; }

class ShaderScannerTokens : public testing::TestWithParam<TokenCase>
{
};

TEST_P(ShaderScannerTokens, ScansTheExpectedTokens)
{
    ShaderErrors errors;
    std::vector<ScannedToken> tokens = ScanAll(GetParam().source, errors);
    const std::vector<ScannedToken>& expected = GetParam().expected;
    // A fatal check, because the loop below indexes expected by the token count.
    ASSERT_EQ(expected.size(), tokens.size()) << GetParam().source;
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        EXPECT_EQ(expected[i].code, tokens[i].code) << GetParam().source << " token " << i;
        EXPECT_EQ(expected[i].value, tokens[i].value) << GetParam().source << " token " << i;
        EXPECT_FLOAT_EQ(expected[i].number, tokens[i].number) << GetParam().source << " token " << i;
        EXPECT_EQ(expected[i].text, tokens[i].text) << GetParam().source << " token " << i;
    }
    EXPECT_TRUE(errors.IsEmpty()) << GetParam().source;
}

// Words depend on what came before: after ZTest, LEqual is a compare function, but the Less that
// follows is a plain identifier because the value has been taken; a bracket name in between does
// not use it up. Spacing counts too: Previous Alpha with one space is a single source token of
// value 4, with two spaces it is value 0 plus an identifier. A minus joins a number only when it
// touches it, so -1.5 is one token and - 1.5 is two, while 1e5 splits into 1 and e5. Block
// comments nest.
INSTANTIATE_TEST_SUITE_P(
    Table, ShaderScannerTokens,
    testing::Values(
        TokenCase{"SUBSHADER SubShader subshader", {Tok(T_SUBSHADER), Tok(T_SUBSHADER), Tok(T_SUBSHADER)}},
        TokenCase{"SetTexture Previous Alpha", {Tok(T_SETTEXTURE), Val(T_TEXTURESOURCE, 4)}},
        TokenCase{"SetTexture Previous  Alpha", {Tok(T_SETTEXTURE), Val(T_TEXTURESOURCE, 0), Text(T_IDENTIFIER, "Alpha")}},
        TokenCase{"SetTexture [_T] { combine One - texture Double } One",
                  {Tok(T_SETTEXTURE), Text(T_BRACKETNAME, "_T"), Tok('{'), Tok(T_COMBINE), Tok(T_STAGEONE), Tok('-'),
                   Val(T_TEXTURESOURCE, 1), Tok(T_DOUBLE), Tok('}'), Val(T_BLENDFACTOR, 1)}},
        TokenCase{"SetTexture TexGen CubeNormal Texture", {Tok(T_SETTEXTURE), Tok(T_TEXGEN), Val(T_TEXGENMODE, 0), Val(T_TEXTURESOURCE, 1)}},
        TokenCase{"ColorMask RGB", {Tok(T_COLORMASK), Val(T_COLORMASKVALUE, 14)}},
        TokenCase{"ColorMask A", {Tok(T_COLORMASK), Val(T_COLORMASKVALUE, 1)}},
        TokenCase{"ColorMask 0 0", {Tok(T_COLORMASK), Val(T_COLORMASKVALUE, 0), Num(0)}},
        TokenCase{"ZTest LEqual Less", {Tok(T_ZTEST), Val(T_COMPAREFUNCTION, 4), Text(T_IDENTIFIER, "Less")}},
        TokenCase{"ZTest [_Z] Less", {Tok(T_ZTEST), Text(T_BRACKETNAME, "_Z"), Val(T_COMPAREFUNCTION, 2)}},
        TokenCase{"Fog { Mode Global Color } Off",
                  {Tok(T_FOG), Tok('{'), Tok(T_MODE), Val(T_FOGMODE, -1), Tok(T_COLOR), Tok('}'), Tok(T_OFF)}},
        TokenCase{"Stencil { Pass Zero Comp Always } Pass",
                  {Tok(T_STENCIL), Tok('{'), Tok(T_STENCILPASS), Val(T_STENCILOPERATION, 1), Tok(T_COMP),
                   Val(T_COMPAREFUNCTION, 8), Tok('}'), Tok(T_PASS)}},
        TokenCase{"ColorMaterial x\n( AmbientAndDiffuse Emission", {Tok(T_COLORMATERIAL), Val(T_COLORMATERIALVALUE, 2), Tok(T_EMISSION)}},
        TokenCase{"Bind Color Color", {Tok(T_BIND), Val(T_CHANNELTARGET, 1), Tok(T_COLOR)}},
        TokenCase{"Bind TexCoord7 Bind Attr15 Bind Vertex", {Tok(T_BIND), Val(T_CHANNELTARGET, 11), Tok(T_BIND), Val(T_CHANNELTARGET, 27), Tok(T_BIND), Val(T_CHANNELTARGET, 0)}},
        TokenCase{"Blend One OneMinusConstantAlpha BlendOp HSLLuminosity",
                  {Tok(T_BLEND), Val(T_BLENDFACTOR, 1), Val(T_BLENDFACTOR, 0), Tok(T_BLENDOP), Val(T_BLENDOPERATION, 35)}},
        TokenCase{"Cull Front Back On True off FALSE",
                  {Tok(T_CULL), Val(T_CULLFACE, 1), Val(T_CULLFACE, 2), Tok(T_ON), Tok(T_ON), Tok(T_OFF), Tok(T_OFF)}},
        TokenCase{"Float Int 2D Cube Any", {Tok(T_FLOAT), Tok(T_FLOAT), Val(T_TEXTUREDIMENSION, 2), Val(T_TEXTUREDIMENSION, 4), Val(T_TEXTUREDIMENSION, 5)}},
        TokenCase{"-1.5 - 1.5 .5 -.5 2. 1e5", {Num(-1.5f), Tok('-'), Num(1.5f), Num(0.5f), Num(-0.5f), Num(2.0f), Num(1.0f), Text(T_IDENTIFIER, "e5")}},
        TokenCase{"Hidden/Test \"Hidden/Test\"", {Text(T_IDENTIFIER, "Hidden"), Tok('/'), Text(T_IDENTIFIER, "Test"), Text(T_STRING, "Hidden/Test")}},
        TokenCase{"[_A B.c] [1]", {Text(T_BRACKETNAME, "_A B.c"), Tok('['), Num(1), Tok(']')}},
        TokenCase{"/* a /* b */ c */ Pass // Tags\nName", {Tok(T_PASS), Tok(T_NAME)}},
        TokenCase{"#pragma_x #line", {Text(T_IDENTIFIER, "#pragma_x")}},
        TokenCase{"", {}}));

struct LineCase
{
    const char* source;
    int line;
};

class ShaderScannerLines : public testing::TestWithParam<LineCase>
{
};

TEST_P(ShaderScannerLines, CountsLines)
{
    ShaderErrors errors;
    int line = 0;
    ScanAll(GetParam().source, errors, &line);
    EXPECT_EQ(GetParam().line, line) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShaderScannerLines,
    testing::Values(LineCase{"a\r\nb\n\rc\rd\ne", 5}, LineCase{"#line 40\nPass", 40}, LineCase{"#line 4 2\nPass", 42},
                    LineCase{"#line\nPass", 0}, LineCase{"#line 99999999999999\nPass", INT_MAX},
                    LineCase{"#line 2147483647\n\n\nPass", INT_MAX}, LineCase{"\"a\nb\r\"", 2},
                    LineCase{"/* \n \r\r */", 4}, LineCase{"ColorMaterial \n\n Emission", 1}));

TEST(ShaderScanner, DirectivesReportIntoTheErrorSet)
{
    ShaderErrors errors;
    std::vector<ScannedToken> tokens = ScanAll("Pass\n#warning  look here\r#error broken\nName", errors);
    ASSERT_EQ(2u, tokens.size());
    EXPECT_EQ(T_NAME, tokens[1].code);
    ASSERT_EQ(2u, errors.GetErrors().size());
    const ShaderError& error = *errors.GetErrors().begin();
    EXPECT_EQ("broken", error.message);
    EXPECT_EQ(2, error.line);
    EXPECT_FALSE(error.warning);
    const ShaderError& warning = *errors.GetErrors().rbegin();
    EXPECT_EQ("look here", warning.message);
    EXPECT_EQ(2, warning.line);
    EXPECT_TRUE(warning.warning);
}

struct EndCase
{
    const char* source;
    const char* message;
    int line;
};

class ShaderScannerUnterminated : public testing::TestWithParam<EndCase>
{
};

TEST_P(ShaderScannerUnterminated, EndsTheTokenStream)
{
    ShaderErrors errors;
    std::vector<ScannedToken> tokens = ScanAll(GetParam().source, errors);
    // Scanning stops at the unterminated construct, so Pass is the only token even in the case
    // where Name follows on the next line.
    ASSERT_EQ(1u, tokens.size());
    EXPECT_EQ(T_PASS, tokens[0].code);
    ASSERT_EQ(1u, errors.GetErrors().size());
    EXPECT_EQ(GetParam().message, errors.GetErrors().begin()->message);
    EXPECT_EQ(GetParam().line, errors.GetErrors().begin()->line);
    EXPECT_TRUE(errors.HasErrors());
}

// The open comment reports the line where the source ends, here 2 after its line feed, and one
// closing mark does not end two opening ones. A #warning with only a space before its line end
// counts as not terminated.
INSTANTIATE_TEST_SUITE_P(
    Table, ShaderScannerUnterminated,
    testing::Values(EndCase{"Pass /* a /* b */\n", "Parse error: Block comment not closed (EOF in comment)", 2},
                    EndCase{"Pass #warning", "Parse error: #warning not terminated", 1},
                    EndCase{"Pass #warning \nName", "Parse error: #warning not terminated", 1},
                    EndCase{"Pass #error no line end", "Parse error: #error not terminated", 1}));

TEST(ShaderScanner, EmbeddedZeroBytesAreCharactersNotTheEnd)
{
    ShaderErrors errors;
    // The length is passed explicitly, since a plain C string would stop at the zero byte; the
    // text with its spaces comes to 17 bytes.
    std::string source("Pass /* \0 */ Name", 17);
    std::vector<ScannedToken> tokens = ScanAll(source, errors);
    ASSERT_EQ(2u, tokens.size());
    EXPECT_EQ(T_NAME, tokens[1].code);
    EXPECT_TRUE(errors.IsEmpty());
}
}
