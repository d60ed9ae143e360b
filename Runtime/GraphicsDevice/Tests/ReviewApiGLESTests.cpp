#include "Runtime/GraphicsDevice/Tests/FakeGLTestFixture.h"

namespace
{
std::string Call(const char* name, std::initializer_list<int64_t> args = {})
{
    return FormatCall(name, args);
}
}

TEST_F(FakeGLTest, DefaultStateTurnsOffCapabilitiesTheLayerLeftOn)
{
    ApiGLES api;
    Start(api);
    api.Enable(kCapSampleAlphaToCoverage);
    api.Enable(kCapRasterizerDiscard);
    api.Enable(kCapBlend);
    fake.ClearCalls();

    api.InitDefaultState(0);

    ASSERT_GE(fake.calls.size(), 3u);
    EXPECT_EQ(Call("glDisable", {GL_RASTERIZER_DISCARD}), fake.calls[0]);
    EXPECT_EQ(Call("glDisable", {GL_SAMPLE_ALPHA_TO_COVERAGE}), fake.calls[1]);
    EXPECT_EQ(Call("glDisable", {GL_DEPTH_TEST}), fake.calls[2]);
    // Blending is reset by the default sequence itself, once.
    EXPECT_EQ(1u, fake.Count(Call("glDisable", {GL_BLEND})));
    EXPECT_FALSE(api.IsEnabled(kCapSampleAlphaToCoverage));

    // The cache now agrees with GL: enabling again reaches GL, disabling again does not.
    fake.ClearCalls();
    api.Disable(kCapSampleAlphaToCoverage);
    EXPECT_TRUE(fake.calls.empty());
    api.Enable(kCapSampleAlphaToCoverage);
    EXPECT_EQ(std::vector<std::string>{Call("glEnable", {GL_SAMPLE_ALPHA_TO_COVERAGE})}, fake.calls);
}
