/*
 * Checks the parser records, the error set and the tag registry by calling them directly, without
 * parsing any text. The channel-binding table runs one parameterised test per case and derives the
 * expected masks and message from the case itself. The tag registry and the graphics capabilities
 * are process-wide, unlike the records, so the first is checked without assuming which other tags
 * exist and the second is restored after use.
 */
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Language/ParserRecords.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Language/ShaderTags.h"

using namespace Quorvel;

namespace
{
TEST(ShaderErrors, ErrorsSortBeforeWarningsAndDuplicatesCollapse)
{
    ShaderErrors errors;
    errors.Add("b warning", 1, true);
    errors.Add("z error", 9, false);
    errors.Add("a error", 9, false);
    errors.Add("a error", 9, false);
    errors.Add("early", 2, false, true);
    ASSERT_EQ(4u, errors.GetErrors().size());
    std::vector<std::string> order;
    for (const ShaderError& error : errors.GetErrors())
        order.push_back(error.message);
    EXPECT_EQ((std::vector<std::string>{"early", "a error", "z error", "b warning"}), order);
    EXPECT_TRUE(errors.HasErrors());
    EXPECT_EQ(-1, errors.GetErrors().begin()->platform);

    errors.ClearTransient();
    ASSERT_EQ(1u, errors.GetErrors().size());
    EXPECT_EQ("early", errors.GetErrors().begin()->message);

    ShaderErrors warnings;
    warnings.Add("only a warning", 3, true);
    EXPECT_FALSE(warnings.HasErrors());
}

struct BindCase
{
    int source;
    int target;
    bool accepted;
};

class ChannelBindingValidation : public testing::TestWithParam<BindCase>
{
};

TEST_P(ChannelBindingValidation, AcceptsOnlyDeviceBindings)
{
    const BindCase& c = GetParam();
    ShaderErrors errors;
    ParserChannelBindings bindings;
    bindings.Bind(c.source, c.target, true, errors);
    if (c.accepted)
    {
        EXPECT_TRUE(errors.IsEmpty());
        EXPECT_EQ(1u << c.source, bindings.sourceMask);
        // Source 4 with target -1 is accepted: the source bit is set, but there is no target slot
        // to check.
        if (c.target >= 0)
        {
            EXPECT_EQ(c.source, bindings.source[c.target]);
            EXPECT_EQ(1u << c.target, bindings.targetMask);
        }
    }
    else
    {
        ASSERT_EQ(1u, errors.GetErrors().size());
        const ShaderError& error = *errors.GetErrors().begin();
        char expected[64];
        snprintf(expected, sizeof(expected), "Invalid channel binding (%d to %d)", c.source, c.target);
        EXPECT_EQ(expected, error.message);
        EXPECT_EQ(0, error.line);
        EXPECT_FALSE(error.warning);
        EXPECT_EQ(0u, bindings.sourceMask);
        EXPECT_EQ(0u, bindings.targetMask);
    }
}

// The same target can accept one source and refuse another: 7 to 3 passes, 0 to 3 and 8 to 3 do
// not. A source of -1 is refused even for target 0, which takes source 0.
INSTANTIATE_TEST_SUITE_P(Table, ChannelBindingValidation,
                         testing::Values(BindCase{7, 3, true}, BindCase{0, 3, false}, BindCase{2, 1, true},
                                         BindCase{1, 2, true}, BindCase{0, 0, true}, BindCase{5, 27, true},
                                         BindCase{4, -1, true}, BindCase{3, 12, true}, BindCase{8, 3, false},
                                         BindCase{-1, 12, false}, BindCase{-1, 0, false}));

TEST(ParserChannelBindings, UnvalidatedUnknownSourceIsIgnoredAndMergeCopiesBoundTargets)
{
    ShaderErrors errors;
    ParserChannelBindings bindings;
    // With validation off, an unknown source is dropped silently, and 0 to 3, refused in the table
    // above, is taken.
    bindings.Bind(-1, 4, false, errors);
    EXPECT_EQ(0u, bindings.sourceMask);
    EXPECT_EQ(-1, bindings.source[4]);
    bindings.Bind(0, 3, false, errors);
    EXPECT_TRUE(errors.IsEmpty());

    ParserChannelBindings merged;
    merged.Bind(2, 2, false, errors);
    // Merge copies just the targets bound in its argument, so slot 2 keeps source 2 while slot 3
    // takes source 0.
    merged.Merge(bindings);
    EXPECT_EQ(0, merged.source[3]);
    EXPECT_EQ(2, merged.source[2]);
    EXPECT_EQ((1u << 3) | (1u << 2), merged.targetMask);
    EXPECT_EQ((1u << 0) | (1u << 2), merged.sourceMask);
    merged.Reset();
    EXPECT_EQ(0u, merged.targetMask);
    EXPECT_EQ(-1, merged.source[3]);
}

TEST(RendererNotListed, MatchesRendererNames)
{
    EXPECT_TRUE(RendererNotListed(0, "d3d9 d3d11"));
    EXPECT_FALSE(RendererNotListed(0, "opengl"));
    // A null list restricts nothing, and the null renderer is not excluded by a list that names
    // another.
    EXPECT_FALSE(RendererNotListed(0, nullptr));
    EXPECT_FALSE(RendererNotListed(kGfxRendererNull, "opengl"));

    GraphicsCapsGLES saved = GetGraphicsCaps().gles;
    GetGraphicsCaps().gles.programKinds[0] = "gles ";
    GetGraphicsCaps().gles.programKindCount = 1;
    // The kind includes its trailing space, which keeps "gles " from matching inside "gles3 ".
    EXPECT_FALSE(RendererNotListed(kGfxRendererOpenGLES20, "d3d11 gles "));
    EXPECT_TRUE(RendererNotListed(kGfxRendererOpenGLES20, "gles3 "));
    GetGraphicsCaps().gles = saved;
}

TEST(ParserShader, PropertyAttributesSetFlagsOrStayAsText)
{
    ParserShader shader;
    shader.AddProperty("_Tex", "Tex", {"sRGB", "hideininspector", "Fancy"}, "white", 2);
    shader.AddProperty("_R", "R", {"HDR", "Gamma"}, 0.5f, 0.0f, 1.0f);
    ASSERT_EQ(2u, shader.properties.size());
    const ParserProperty& tex = shader.properties[0];
    EXPECT_EQ(kParserPropTexture, tex.kind);
    // Attribute names match regardless of case; a name with no flag, such as Fancy, is kept as
    // text.
    EXPECT_EQ(kPropFlagGamma | kPropFlagHideInInspector, tex.flags);
    EXPECT_EQ(std::vector<std::string>{"Fancy"}, tex.unknownAttributes);
    EXPECT_EQ("white", tex.defaultTextureName);
    EXPECT_EQ(2, tex.textureDimension);
    const ParserProperty& range = shader.properties[1];
    EXPECT_EQ(kParserPropRange, range.kind);
    EXPECT_EQ(kPropFlagHDR | kPropFlagGamma, range.flags);
    EXPECT_EQ(5, range.textureDimension);
    // The arguments 0.5, 0 and 1 are stored as default, minimum and maximum.
    EXPECT_FLOAT_EQ(0.5f, range.value[0]);
    EXPECT_FLOAT_EQ(1.0f, range.value[2]);
}

TEST(ParserSubProgram, VectorAndMatrixParamsGoIntoTheOpenConstantBuffer)
{
    ParserSubProgram program;
    program.AddVectorParam("_Before", 0, 4, 0);
    program.AddConstantBuffer("Globals", 64);
    program.AddVectorParam("_In", 16, 4, 0);
    program.AddMatrixParam("_M", 0, 4, 3);
    program.AddBufferParam(2, "_Buf");
    // _Before was added ahead of any constant buffer and so stays in the program's own list;
    // AddConstantBuffer sends the later vector and matrix to "Globals".
    ASSERT_EQ(1u, program.vectorParams.size());
    ASSERT_EQ(1u, program.constantBuffers.size());
    EXPECT_EQ(64, program.constantBuffers[0].size);
    ASSERT_EQ(1u, program.constantBuffers[0].vectorParams.size());
    EXPECT_EQ("_In", program.constantBuffers[0].vectorParams[0].name);
    ASSERT_EQ(1u, program.constantBuffers[0].matrixParams.size());
    EXPECT_EQ(3, program.constantBuffers[0].matrixParams[0].type);
    EXPECT_TRUE(program.matrixParams.empty());
    ASSERT_EQ(1u, program.bufferParams.size());
    EXPECT_EQ(2, program.bufferParams[0].index);
}

TEST(ShaderTags, BuiltinIdsAndCaseInsensitiveLookup)
{
    InitShaderTags();
    EXPECT_EQ(kShaderTagLightMode, GetShaderTagID("LightMode"));
    EXPECT_EQ(kShaderTagShadowSupport, GetShaderTagID("SHADOWSUPPORT"));
    EXPECT_EQ("Vertex", GetShaderTagName(GetShaderTagID("VERTEX")));
    int id = GetShaderTagID("RenderTypeForTagTest");
    // Other tests may have registered tags first, so the exact id is unknown; ids 0 to 11 are
    // taken, leaving 12 as the lowest possible.
    EXPECT_GE(id, int(kBuiltinShaderTagCount));
    EXPECT_EQ(id, GetShaderTagID("rendertypefortagtest"));
    EXPECT_EQ("<unknown tag>", GetShaderTagName(100000));
}
}
