/*
 * Splits shader source text, translates builtin uniform names, and checks attribute binding and
 * uniform upload by counting the GL calls a fake driver records. The text tests need no context;
 * the fixture tests start an ApiGLES first, because the attribute limit is read from the global
 * caps. Counts accumulate in the fake until ClearCalls, so each expected number covers everything
 * sent since then.
 */
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GraphicsDevice/Tests/FakeGLTestFixture.h"

TEST(GlslProgramText, ShaderPrefixSplitsAtTheFirstCode)
{
    std::string prefix, rest;
    SplitShaderPrefixGLES("  #version 100\r\n#extension X : enable\nvoid main(){}\n", prefix, rest);
    EXPECT_EQ("  #version 100\r\n#extension X : enable\n", prefix);
    EXPECT_EQ("void main(){}\n", rest);
    // Reuses both strings, so the second call must also empty a rest that still holds the main
    // function. A directive with no line end counts wholly as prefix.
    SplitShaderPrefixGLES("#define A", prefix, rest);
    EXPECT_EQ("#define A", prefix);
    EXPECT_EQ("", rest);
}

TEST(GlslProgramText, BuiltinUniformNames)
{
    EXPECT_STREQ("zolva_LightPosition2", BuiltinUniformNameGLES("_glesLightSource[2].position"));
    EXPECT_STREQ("glstate_matrix_mvp", BuiltinUniformNameGLES("gl_ModelViewProjectionMatrix"));
    EXPECT_STREQ("glstate_lightmodel_ambient", BuiltinUniformNameGLES("_glesLightModel.ambient"));
    EXPECT_EQ(nullptr, BuiltinUniformNameGLES("_MainTex"));
}

TEST_F(FakeGLTest, AttributesBindByBothSpellingsUpToTheLimit)
{
    ApiGLES api;
    Start(api);
    ASSERT_EQ(3, GetGraphicsCaps().gles.maxVertexAttribs);
    ChannelAssigns channels;
    EXPECT_TRUE(BindAttributeLocationsGLES(api, "in vec4 _glesVertex; in vec4 in_POSITION0; in vec4 _glesColor;",
                                           channels, 7));
    // Both spellings of the position share location 0.
    EXPECT_EQ(2u, fake.Count(FormatCall("glBindAttribLocation", {7, 0, 0})));
    // Two calls for the position spellings plus one for the colour.
    EXPECT_EQ(3u, fake.Count("glBindAttribLocation(7, "));
    EXPECT_EQ(kShaderChannelVertex, channels.GetSourceForTarget(kVertexCompVertex));
    EXPECT_EQ(kShaderChannelColor, channels.GetSourceForTarget(kVertexCompColor));

    // Texture coordinate 0 needs location 3, beyond this context's three attributes: the rows
    // before it are bound, it and every later one (the tangent too) are not.
    fake.ClearCalls();
    ChannelAssigns limited;
    LogCapture log;
    // The text names the texture coordinate first, yet the normal is still bound, so binding order
    // does not follow the shader text.
    EXPECT_FALSE(BindAttributeLocationsGLES(api, "_glesMultiTexCoord0 _glesNormal _glesTANGENT _glesTANGENT", limited, 8));
    EXPECT_NE(std::string::npos, log.Text().find("Shader uses too many vertex attributes for this platform"));
    EXPECT_EQ(1u << kVertexCompNormal, limited.targetMap);
    EXPECT_EQ(1u, fake.Count("glBindAttribLocation"));
}

TEST_F(FakeGLTest, UniformCacheSendsOnlyChanges)
{
    ApiGLES api;
    Start(api);
    GpuProgramParameters params;
    params.AddVectorParam(4, kUniformFloat, 2, "_A", -1, nullptr);
    UniformCacheGLES cache;
    cache.Init(params, -1, -1);
    // Entries are indexed by location: the highest is 4, so slots 0 to 4 exist.
    EXPECT_EQ(5u, cache.GetEntryCount());

    float value[4] = {1, 2, 3, 4};
    cache.Set(api, kUniformFloat, 4, value, 2);
    cache.Set(api, kUniformFloat, 4, value, 2);
    // Element 2 lies outside the two components sent, so changing it must not cause an upload.
    value[2] = 9;
    cache.Set(api, kUniformFloat, 4, value, 2);
    EXPECT_EQ(1u, fake.Count("glUniform2fv(4, 1"));
    value[1] = -0.0f;
    value[1] = 0.0f;
    cache.Set(api, kUniformFloat, 4, value, 2);
    // Zero and negative zero compare equal as floats but differ in the sign bit. The third upload
    // shows that bytes are compared: {1, 2}, {1, 0}, {1, -0}.
    value[1] = -0.0f;
    cache.Set(api, kUniformFloat, 4, value, 2);
    EXPECT_EQ(3u, fake.Count("glUniform2fv(4, 1"));

    cache.Set(api, kUniformInt, 1, value, 1);
    cache.Set(api, kUniformUInt, 2, value, 3);
    cache.Set(api, kUniformBool, 3, value, 4);
    cache.Set(api, kUniformFloat, 0, value, 0);
    EXPECT_EQ(1u, fake.Count("glUniform1iv(1, 1"));
    EXPECT_EQ(1u, fake.Count("glUniform3uiv(2, 1"));
    EXPECT_EQ(1u, fake.Count("glUniform4iv(3, 1"));
    EXPECT_EQ(0u, fake.Count("glUniform1fv"));

    // A value whose bytes are all 0xFF equals a fresh entry and is not sent.
    UniformCacheGLES fresh;
    fresh.Init(params, -1, -1);
    fake.ClearCalls();
    float unset[4];
    // These bytes form a NaN, which a float comparison would never find equal.
    memset(unset, 0xFF, sizeof(unset));
    fresh.Set(api, kUniformFloat, 4, unset, 4);
    EXPECT_TRUE(fake.calls.empty());
}
