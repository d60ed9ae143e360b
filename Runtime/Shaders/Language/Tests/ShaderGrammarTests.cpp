/*
 * Feeds short shader texts to the parser through ParseText and checks the return code, the records
 * built in shader and the messages collected in errors. Tests of pass contents go through
 * ParsePass, which wraps a body in a small enclosing shader and returns the resulting pass; the
 * others spell out the whole text. The fixture owns shader and errors, so references into them
 * stay valid until the test ends. Message lists follow the order of the error set, not that of the
 * text. The renderer test changes the process-wide device and capabilities and restores them
 * before it inspects the pass.
 */
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/Language/Tests/ShaderLanguageTestUtils.h"

using namespace Quorvel;

namespace
{
class ShaderGrammar : public testing::Test
{
protected:
    void SetUp() override
    {
        InitShaderKeywords();
        InitShaderTags();
    }

    // The first pass of the first subshader of "Shader "T" { SubShader { Pass { body } } }".
    const ParserPass& ParsePass(const std::string& body)
    {
        int result = ParseText("Shader \"T\" { SubShader { Pass { " + body + " } } }", shader, errors);
        EXPECT_EQ(0, result) << body;
        EXPECT_EQ(1u, shader.subShaders.size());
        // The checks above do not stop the test, so a failed parse returns an empty pass instead
        // of indexing an empty vector.
        if (shader.subShaders.empty() || shader.subShaders[0]->passes.empty())
            return empty;
        EXPECT_EQ(kParserPassNormal, shader.subShaders[0]->passes[0]->kind);
        return *static_cast<const ParserPass*>(shader.subShaders[0]->passes[0]);
    }

    ParserShader shader;
    ShaderErrors errors;
    ParserPass empty;
};

void ExpectLiteral(float value, const BoundFloat& bound)
{
    EXPECT_FLOAT_EQ(value, bound.value);
    // A property reference also carries value 0, so checking the value alone would let a reference
    // pass for the literal 0.
    EXPECT_EQ(-1, bound.property);
}

TEST_F(ShaderGrammar, NameOnlyShader)
{
    EXPECT_EQ(0, ParseText("Shader \"Hidden/Test\" { }", shader, errors));
    EXPECT_EQ("Hidden/Test", shader.name);
    EXPECT_TRUE(shader.subShaders.empty());
    EXPECT_TRUE(errors.IsEmpty());
    // The grammar needs a default state on the stack while it runs; none of it may remain once
    // ParseText returns.
    EXPECT_EQ(0, GetPassStateDepth());
}

TEST_F(ShaderGrammar, ShaderItems)
{
    ASSERT_EQ(0, ParseText("Shader \"A\" { Fallback Off Fallback \"Diffuse\", 2 Dependency \"Base\" = \"Other/Base\" "
                           "CustomEditor \"First\" CustomEditor \"Second\" }",
                           shader, errors));
    // Fallback Off followed by a named fallback records both: the later name does not clear the
    // flag. The second CustomEditor, by contrast, replaces the first.
    EXPECT_TRUE(shader.fallbackOff);
    EXPECT_EQ("Diffuse", shader.fallbackName);
    ASSERT_EQ(1u, shader.dependencies.size());
    EXPECT_EQ("Base", shader.dependencies[0].first);
    EXPECT_EQ("Other/Base", shader.dependencies[0].second);
    EXPECT_EQ("Second", shader.customEditor);
}

TEST_F(ShaderGrammar, Properties)
{
    ASSERT_EQ(0, ParseText("Shader \"P\" { Properties {\n"
                           "  _Color (\"Tint\", Color) = (1, 0.5, 0)\n"
                           "  [HDR] [Odd] _V (\"V\", Vector) = (1, 2, 3, 4)\n"
                           "  _F (\"F\", Float) = -1.5\n"
                           "  _FV (\"FV\", Int) = (1, 2, 3)\n"
                           "  _R (\"R\", Range(0, 2)) = 1\n"
                           "  [sRGB] _MainTex (\"Base\", 2D) = \"white\" { Cube TexGen EyeLinear Matrix [_Mx] LightmapMode }\n"
                           "  _Cube (\"C\", Cube) = \"\" {}\n"
                           "} }",
                           shader, errors));
    ASSERT_EQ(7u, shader.properties.size());
    const ParserProperty& color = shader.properties[0];
    EXPECT_EQ(kParserPropColor, color.kind);
    EXPECT_EQ("Tint", color.description);
    EXPECT_FLOAT_EQ(0.5f, color.value[1]);
    // Three components were written; the missing fourth is filled with 1, as it is for _FV below.
    EXPECT_FLOAT_EQ(1.0f, color.value[3]);
    EXPECT_EQ(kParserPropVector, shader.properties[1].kind);
    EXPECT_EQ(kPropFlagHDR, shader.properties[1].flags);
    EXPECT_EQ(std::vector<std::string>{"Odd"}, shader.properties[1].unknownAttributes);
    EXPECT_FLOAT_EQ(4.0f, shader.properties[1].value[3]);
    EXPECT_EQ(kParserPropFloat, shader.properties[2].kind);
    EXPECT_FLOAT_EQ(-1.5f, shader.properties[2].value[0]);
    // Declared Int but given a parenthesised default, so here the form of the value decides the
    // kind.
    EXPECT_EQ(kParserPropVector, shader.properties[3].kind);
    EXPECT_FLOAT_EQ(1.0f, shader.properties[3].value[3]);
    EXPECT_EQ(kParserPropRange, shader.properties[4].kind);
    EXPECT_FLOAT_EQ(2.0f, shader.properties[4].value[2]);
    const ParserProperty& tex = shader.properties[5];
    EXPECT_EQ(kParserPropTexture, tex.kind);
    EXPECT_EQ(2, tex.textureDimension);
    EXPECT_EQ(kPropFlagGamma, tex.flags);
    EXPECT_EQ("white", tex.defaultTextureName);
    EXPECT_EQ(4, shader.properties[6].textureDimension);
    // Both messages have the same line, so text order applies and upper-case T sorts before
    // lower-case t. LightmapMode leaves no message.
    EXPECT_EQ((std::vector<std::string>{"Fixed function TexGen used; it doesn't do anything now",
                                        "Fixed function texture matrix '_Mx' used; they don't do anything now"}),
              Messages(errors));
    EXPECT_FALSE(errors.HasErrors());
}

TEST_F(ShaderGrammar, RenderStateCommands)
{
    const ParserPass& pass = ParsePass("Name \"base\" LOD 200.7 Blend SrcAlpha OneMinusSrcAlpha Offset 1, 2 AlphaTest On 0.5 "
                                       "ZTest Off ZWrite [_ZW] Cull Front ColorMask RGB Color (1, 0, 0) "
                                       "Lighting On SeparateSpecular On ColorMaterial AmbientAndDiffuse "
                                       "BlendOp RevSub, Max GpuProgramID 12 AlphaToMask On");
    const ParserPassState& s = pass.state;
    // Pass names are stored in upper case, and the fractional LOD 200.7 is cut to 200.
    EXPECT_EQ("BASE", s.name);
    EXPECT_EQ(200, s.lod);
    // A single factor pair sets the alpha factors too: both sources become 5 and both destinations
    // 10.
    ExpectLiteral(5, s.srcBlend);
    ExpectLiteral(5, s.srcBlendAlpha);
    ExpectLiteral(10, s.dstBlend);
    ExpectLiteral(10, s.dstBlendAlpha);
    ExpectLiteral(1, s.offsetFactor);
    ExpectLiteral(2, s.offsetUnits);
    ExpectLiteral(4, s.alphaTest);
    ExpectLiteral(0.5f, s.alphaTestRef);
    ExpectLiteral(0, s.zTest);
    EXPECT_EQ(FastPropertyName::FindOrInit("_ZW"), s.zWrite.property);
    ExpectLiteral(1, s.cull);
    ExpectLiteral(14, s.colorMask);
    ExpectLiteral(1, s.constantColor.components[0]);
    ExpectLiteral(0, s.constantColor.components[1]);
    ExpectLiteral(0, s.constantColor.components[2]);
    ExpectLiteral(1, s.constantColor.components[3]);
    EXPECT_EQ(-1, s.constantColor.vectorProperty);
    EXPECT_TRUE(s.lighting);
    EXPECT_TRUE(s.separateSpecular);
    EXPECT_EQ(2, s.colorMaterial);
    ExpectLiteral(2, s.blendOp);
    ExpectLiteral(4, s.blendOpAlpha);
    EXPECT_EQ(12, s.gpuProgramID);
    ExpectLiteral(1, s.alphaToMask);
}

TEST_F(ShaderGrammar, BlendOffAndBoundColour)
{
    const ParserPass& pass = ParsePass("Blend Zero One, DstColor [_Dst] Blend Off ZTest On Color [_Tint]");
    // Blend Off overwrites all four factors, 1 for the sources and 0 for the destinations,
    // including the alpha destination just bound to [_Dst].
    ExpectLiteral(1, pass.state.srcBlend);
    ExpectLiteral(1, pass.state.srcBlendAlpha);
    ExpectLiteral(0, pass.state.dstBlend);
    ExpectLiteral(0, pass.state.dstBlendAlpha);
    ExpectLiteral(4, pass.state.zTest);
    // A whole-colour reference goes into vectorProperty; the components are then literal zeros
    // that say nothing about the colour.
    EXPECT_EQ(FastPropertyName::FindOrInit("_Tint"), pass.state.constantColor.vectorProperty);
    ExpectLiteral(0, pass.state.constantColor.components[3]);
}

TEST_F(ShaderGrammar, MaterialFogAndStencilBlocks)
{
    const ParserPass& pass = ParsePass("Material { Diffuse (1, 1, 1, 0.5) Shininess [_Shine] } "
                                       "Fog { Mode Global Color (0, 1, 0) Density 0.25 Range 1, 9 } "
                                       "Stencil { Ref 2 ReadMask [_RM] Comp Equal Pass Replace ZFailBack DecrWrap CompFront [_C] }");
    const ParserPassState& s = pass.state;
    ExpectLiteral(0.5f, s.diffuse.components[3]);
    EXPECT_EQ(FastPropertyName::FindOrInit("_Shine"), s.shininess.property);
    EXPECT_EQ(-1, s.fogMode);
    ExpectLiteral(1, s.fogColor.components[1]);
    ExpectLiteral(0.25f, s.fogDensity);
    ExpectLiteral(1, s.fogStart);
    ExpectLiteral(9, s.fogEnd);
    ExpectLiteral(2, s.stencilRef);
    EXPECT_EQ(FastPropertyName::FindOrInit("_RM"), s.stencilReadMask.property);
    // The stencil settings share one array: Comp is at 3 and CompFront four places later at 7, so
    // the plain and per-face forms do not overwrite each other.
    ExpectLiteral(3, s.stencil[3]);
    ExpectLiteral(2, s.stencil[0]);
    ExpectLiteral(7, s.stencil[10]);
    EXPECT_EQ(FastPropertyName::FindOrInit("_C"), s.stencil[7].property);
}

TEST_F(ShaderGrammar, StateScopesFollowNesting)
{
    ASSERT_EQ(0, ParseText("Shader \"S\" { Category { ZWrite Off Tags { \"Queue\" = \"Transparent\" }\n"
                           "  SubShader { LOD 300 Tags { RenderType = Opaque } Pass { Cull Off } Cull Front Pass { }"
                           "    UsePass \"Other/PASS\" GrabPass { Name \"grab\" \"_Grab\" Tags { A = B } } }\n"
                           "} SubShader { Pass { } } }",
                           shader, errors));
    ASSERT_EQ(2u, shader.subShaders.size());
    const ParserSubShader& first = *shader.subShaders[0];
    EXPECT_EQ(300, first.lod);
    EXPECT_EQ(GetShaderTagID("Transparent"), first.tags.at(kShaderTagQueue));
    EXPECT_EQ(GetShaderTagID("Opaque"), first.tags.at(GetShaderTagID("RenderType")));
    ASSERT_EQ(4u, first.passes.size());
    const ParserPass& a = *static_cast<const ParserPass*>(first.passes[0]);
    const ParserPass& b = *static_cast<const ParserPass*>(first.passes[1]);
    // ZWrite Off is inherited from the category. Cull Off in the first pass ends with that pass,
    // and Cull Front, written after it, reaches only the second, so command order within a
    // subshader matters.
    ExpectLiteral(0, a.state.zWrite);
    ExpectLiteral(0, a.state.cull);
    ExpectLiteral(1, b.state.cull);
    // The two tags are Queue from the category and RenderType from the subshader; the pass adds
    // none.
    EXPECT_EQ(2u, b.state.tags.size());
    ASSERT_EQ(kParserPassUse, first.passes[2]->kind);
    EXPECT_EQ("Other/PASS", static_cast<const ParserUsePass*>(first.passes[2])->name);
    ASSERT_EQ(kParserPassGrab, first.passes[3]->kind);
    const ParserGrabPass& grab = *static_cast<const ParserGrabPass*>(first.passes[3]);
    EXPECT_EQ("GRAB", grab.name);
    EXPECT_EQ("_Grab", grab.textureName);
    EXPECT_EQ(GetShaderTagID("B"), grab.tags.at(GetShaderTagID("A")));
    // Nothing of the category reaches the subshader after it.
    const ParserPass& outside = *static_cast<const ParserPass*>(shader.subShaders[1]->passes[0]);
    ExpectLiteral(0, outside.state.zWrite);
    EXPECT_EQ(0, outside.state.zWrite.value);
    // The category's Queue tag would show here if its state outlived the closing brace.
    EXPECT_TRUE(shader.subShaders[1]->tags.empty());
}

TEST_F(ShaderGrammar, BindChannelsValidates)
{
    const ParserPass& pass = ParsePass("BindChannels { Bind \"Vertex\", vertex Bind \"texcoord\", texcoord0 "
                                       "Bind \"vertex\", texcoord Bind \"nonsense\", attr1 }");
    // Two of the four bindings survive: "Vertex" to target 0, matched regardless of case, and
    // texcoord0 to target 4. The refused ones leave no bit in targetMask.
    EXPECT_EQ(0, pass.state.channelBindings.source[0]);
    EXPECT_EQ((1u << 0) | (1u << 4), pass.state.channelBindings.targetMask);
    EXPECT_EQ((std::vector<std::string>{"Invalid channel binding (-1 to 13)", "Invalid channel binding (0 to 3)"}), Messages(errors));
}

TEST_F(ShaderGrammar, TextureStages)
{
    const ParserPass& pass = ParsePass("SetTexture [_MainTex] { combine texture * previous, texture }\n"
                                       "SetTexture [_B] { ConstantColor (1, 1, 1, 1) combine One - constant lerp(texture) primary Quad "
                                       "Matrix [zolva_LightmapMatrix] }\n"
                                       "SetTexture [_C] { combine texture * primary + previous Double }\n"
                                       "SetTexture [_D] { combine texture dot3 previous Matrix [_Other] }\n"
                                       "SetTexture [_E]");
    ASSERT_EQ(5u, pass.textureStages.size());
    const ParserTextureStage& a = pass.textureStages[0];
    EXPECT_EQ(FastPropertyName::FindOrInit("_MainTex"), a.textureProperty);
    EXPECT_EQ(0x01010100u, a.colorCombiner);
    EXPECT_EQ(0x01050004u, a.alphaCombiner);
    const ParserTextureStage& b = pass.textureStages[1];
    EXPECT_TRUE(b.hasConstantColor);
    // This matrix name sets the flag without a message; _Other in stage _D is reported instead.
    EXPECT_TRUE(b.usesLightmapMatrix);
    EXPECT_EQ(0x040A8103u, b.colorCombiner);
    EXPECT_EQ(0x0201A300u | 0x0000A000u, pass.textureStages[2].colorCombiner);
    EXPECT_EQ(0x01010200u, pass.textureStages[3].colorCombiner);
    // A SetTexture with no block still becomes a stage, with a combiner value already filled in.
    EXPECT_EQ(0x01010000u, pass.textureStages[4].colorCombiner);
    EXPECT_EQ((std::vector<std::string>{"Fixed function texture matrix '_Other' used; they don't do anything now",
                                        "Support for SetTexture combiner dot3 has been removed"}),
              Messages(errors));
}

TEST_F(ShaderGrammar, ProgramBlocks)
{
    const ParserPass& pass =
        ParsePass("Program \"vp\" { SubProgram \"opengl \" { \"first\" } }\n"
                  "Program \"vp\" { SubProgram { Keywords { \"FOG_EXP\" \"LIGHTMAP_ON\" } Bind \"normal\" Normal "
                  "Vector 0 [_V] Float 1 [_F] ScalarInt 2 [_I] VectorHalf 3 [_H] 3 ConstBuffer \"CB\" 32 Matrix 0 [_M] 3 "
                  "BindCB \"CB\" 1 SetBuffer 4 [_Buf] \"second\" SetTexture 2 [_T] 2D 5 SetTexture [_U] Cube } }\n"
                  "Program \"xp\" { SubProgram { \"lost\" } }");
    // Slot 1 holds "vp" and slot 2 "fp"; the unknown type "xp" parses without a syntax error but
    // must not end up in slot 2.
    EXPECT_EQ(nullptr, pass.programs[2]);
    ASSERT_NE(nullptr, pass.programs[1]);
    // The second "vp" block replaces the first rather than adding to it: one sub-program remains,
    // with the text "second".
    ASSERT_EQ(1u, pass.programs[1]->size());
    const ParserSubProgram& p = *(*pass.programs[1])[0];
    EXPECT_EQ("second", p.programText);
    EXPECT_TRUE(p.keywords.IsEnabled(kKeywordFogExp));
    EXPECT_TRUE(p.keywords.IsEnabled(kKeywordLightmapOn));
    EXPECT_EQ(GetShaderChannelFromName("normal"), p.channels.source[2]);
    // These four precede ConstBuffer, so they stay in the program's own list; the matrix after it
    // goes into the buffer "CB".
    ASSERT_EQ(4u, p.vectorParams.size());
    EXPECT_EQ(4, p.vectorParams[0].dimension);
    EXPECT_EQ(1, p.vectorParams[1].dimension);
    EXPECT_EQ(1, p.vectorParams[2].type);
    EXPECT_EQ(3, p.vectorParams[3].type);
    EXPECT_EQ(3, p.vectorParams[3].dimension);
    ASSERT_EQ(1u, p.constantBuffers.size());
    EXPECT_EQ(3, p.constantBuffers[0].matrixParams.at(0).rowCount);
    EXPECT_EQ(1, p.constantBufferBindings.at(0).index);
    EXPECT_EQ(4, p.bufferParams.at(0).index);
    ASSERT_EQ(2u, p.textureParams.size());
    EXPECT_EQ(2, p.textureParams[0].index);
    EXPECT_EQ(5, p.textureParams[0].samplerIndex);
    // [_U] is written without numbers, so index and sampler both become 1, which is also its
    // position in the list.
    EXPECT_EQ(1, p.textureParams[1].index);
    EXPECT_EQ(1, p.textureParams[1].samplerIndex);
    EXPECT_EQ(4, p.textureParams[1].dimension);
    EXPECT_EQ((std::vector<std::string>{"Shader program of type 'vp' already exists", "Shader program had errors"}), Messages(errors));
}

TEST_F(ShaderGrammar, SubProgramForAnotherRendererParsesButIsNotBuilt)
{
    // The grammar asks the current device which renderer to keep by default, so the device and its
    // program kind must be in place before the parse.
    TestGfxDevice device(kGfxRendererOpenGLES20);
    SetGfxDevice(&device);
    GraphicsCapsGLES saved = GetGraphicsCaps().gles;
    GetGraphicsCaps().gles.programKinds[0] = "gles ";
    GetGraphicsCaps().gles.programKindCount = 1;
    const ParserPass& pass = ParsePass("Program \"fp\" { SubProgram \"d3d11 \" { \"hlsl\" Vector 0 [_V] } "
                                       "SubProgram \"gles \" { \"glsl\" } }");
    // Restored before the fatal assertions, which return early and would otherwise leave later
    // tests with changed capabilities and a pointer to a destroyed device.
    GetGraphicsCaps().gles = saved;
    SetGfxDevice(nullptr);
    ASSERT_NE(nullptr, pass.programs[2]);
    // The d3d11 sub-program, including its Vector line, is accepted by the grammar and then
    // dropped, so the "gles " one is at index 0.
    ASSERT_EQ(1u, pass.programs[2]->size());
    EXPECT_EQ("glsl", (*pass.programs[2])[0]->programText);
}

TEST_F(ShaderGrammar, ProgramOutsideAPassReachesNoPass)
{
    ASSERT_EQ(0, ParseText("Shader \"S\" { SubShader { Program \"vp\" { SubProgram { \"x\" } } Pass { } } }", shader, errors));
    const ParserPass& pass = *static_cast<const ParserPass*>(shader.subShaders.at(0)->passes.at(0));
    // A program read at subshader level is accepted but must not attach to the pass that follows,
    // so each slot stays null.
    for (ParserSubProgramList* list : pass.programs)
        EXPECT_EQ(nullptr, list);
}

TEST_F(ShaderGrammar, SyntaxErrorEndsTheParse)
{
    EXPECT_EQ(1, ParseText("Shader \"S\" {\n SubShader { Pass { Program \"vp\" { SubProgram { \"x\" } }\n ZWrite Maybe } }\n"
                           " Fallback \"After\" }",
                           shader, errors));
    ASSERT_EQ(1u, errors.GetErrors().size());
    EXPECT_EQ("Parse error: syntax error", errors.GetErrors().begin()->message);
    EXPECT_EQ(3, errors.GetErrors().begin()->line);
    EXPECT_TRUE(shader.fallbackName.empty());
    // The subshader was still open at the error, so it is not added to shader, and the states
    // pushed for its scopes are popped.
    EXPECT_TRUE(shader.subShaders.empty());
    EXPECT_EQ(0, GetPassStateDepth());
}

TEST_F(ShaderGrammar, DeepNestingExhaustsTheStack)
{
    std::string text = "Shader \"Deep\" { ";
    for (int i = 0; i < 6000; ++i)
        text += "Category { ";
    // The text never closes its braces, but the parser stack runs out first, so the result is 2
    // and not the 1 of a syntax error.
    EXPECT_EQ(2, ParseText(text, shader, errors));
    ASSERT_EQ(1u, errors.GetErrors().size());
    EXPECT_EQ("Parse error: memory exhausted", errors.GetErrors().begin()->message);
    EXPECT_EQ(0, GetPassStateDepth());
}

TEST_F(ShaderGrammar, ScannerErrorsCarryLines)
{
    EXPECT_EQ(1, ParseText("Shader \"S\" {\n#warning careful\n /* open", shader, errors));
    EXPECT_EQ((std::vector<std::string>{"Parse error: Block comment not closed (EOF in comment)", "Parse error: syntax error",
                                        "careful"}),
              Messages(errors));
    EXPECT_EQ(2, errors.GetErrors().rbegin()->line);
}
}
