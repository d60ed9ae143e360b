/*
 * Feeds shader text to the fixture's Build and checks what comes back: which subshaders and passes
 * remain, which passes are shared, and what is reported. ShaderText assembles the text from pass
 * snippets, and Build returns a RuntimeShader or null. Messages have two outlets, the ShaderErrors
 * list passed in and the console text read through LogCapture, so a test looks at the one its rule
 * concerns. MakeShader comes first where a UsePass or Fallback must find another shader by name.
 * Built shaders belong to the test, which deletes them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"

using namespace Quorvel;

namespace
{
// Compares whole messages, not substrings, so the expected text must match an entry in the list
// exactly.
bool Contains(const std::vector<std::string>& messages, const std::string& message)
{
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

// Yields a full console line with its newline, so several results can be joined in order and
// compared with a complete capture.
std::string Warning(const std::string& shader, const std::string& what)
{
    return "WARNING: Shader Unsupported: '" + shader + "' - " + what + "\n";
}

}

TEST_F(ShaderAssetTest, ByteOrderMarkIsSkippedOnlyWhenComplete)
{
    const std::string text = ShaderText("Bom", {ProgramPass()});
    const struct
    {
        std::string prefix;
        // Two of the mark's three bytes are not a mark: they stay in front of the text and the
        // build fails.
        bool builds;
    } cases[] = {{"", true}, {"\xEF\xBB\xBF", true}, {"\xEF\xBB", false}};
    for (const auto& c : cases)
    {
        ShaderErrors errors;
        LogCapture quiet;
        RuntimeShader* shader = Build(c.prefix + text, errors);
        EXPECT_EQ(c.builds, shader != nullptr) << c.prefix.size() << " prefix bytes";
        // The failing case leaves null here, which delete accepts.
        delete shader;
    }
}

TEST_F(ShaderAssetTest, FallbackToItsOwnNameIsIgnoredWithAWarning)
{
    ShaderErrors errors;
    RuntimeShader* shader = Build(ShaderText("Self", {ProgramPass()}, "Fallback \"Self\"\n"), errors);
    ASSERT_NE(nullptr, shader);
    EXPECT_TRUE(shader->fallbackName.empty());
    EXPECT_TRUE(Contains(ErrorMessages(errors), "can't fallback to the same shader name 'Self'"));
    // The warning sits in the same list as errors, yet HasErrors does not count it.
    EXPECT_FALSE(errors.HasErrors());
    delete shader;
}

// Both cases return null, because the only pass is fixed-function. The tail decides just the
// message: with no Fallback line the failure is reported, while "Fallback Off" keeps it quiet.
TEST_F(ShaderAssetTest, NoRunnableSubShaderFailsWithAWarningUnlessFallbackIsOff)
{
    const struct
    {
        const char* tail;
        bool warned;
    } cases[] = {{"", true}, {"Fallback Off\n", false}};
    for (const auto& c : cases)
    {
        ShaderErrors errors;
        LogCapture quiet;
        EXPECT_EQ(nullptr, Build(ShaderText("FixedOnly", {FixedFunctionPass()}, c.tail), errors));
        EXPECT_EQ(c.warned, Contains(ErrorMessages(errors), "No subshaders can run on this graphics card")) << c.tail;
    }
}

// The last slash is the separator, since shader names may contain slashes themselves: "A/B/C"
// means pass "C" of shader "A/B", not pass "B/C" of "A".
TEST_F(ShaderAssetTest, UsePassTakesThePassOfTheShaderBeforeTheLastSlash)
{
    Shader* source = MakeShader(ShaderText("A/B", {ProgramPass("Name \"C\"") + ProgramPass("Name \"D\"")}), true);
    ASSERT_TRUE(source->IsSupported());
    // Kept to compare addresses later: the user must hold this very pass, not an equal copy.
    Pass* shared = source->GetRuntimeShader()->subShaders[0]->passes[0];

    ShaderErrors errors;
    std::vector<PPtr<Shader>> dependencies;
    RuntimeShader* shader = Build(ShaderText("User", {"UsePass \"A/B/C\"\n" + ProgramPass()}), errors, &dependencies);
    ASSERT_NE(nullptr, shader);
    // The used pass takes the place of its UsePass line, so it is at index 0 and the shader's own
    // pass at 1.
    ASSERT_EQ(2u, shader->subShaders[0]->passes.size());
    EXPECT_EQ(shared, shader->subShaders[0]->passes[0]);
    // One reference belongs to the source shader and one to the user.
    EXPECT_EQ(2, shared->GetRefCount());
    EXPECT_EQ(2, shader->subShaders[0]->passCount);
    // The used shader is recorded as a dependency by instance ID.
    ASSERT_EQ(1u, dependencies.size());
    EXPECT_EQ(source->GetInstanceID(), dependencies[0].GetInstanceID());
    // Deleting the user gives back only its own reference; the source still holds the pass, so the
    // count drops from 2 to 1 and the pointer stays valid.
    delete shader;
    EXPECT_EQ(1, shared->GetRefCount());
}

TEST_F(ShaderAssetTest, UsePassThatFindsNoPassDropsItsSubShader)
{
    MakeShader(ShaderText("A/B", {ProgramPass("Name \"C\"")}), true);
    const struct
    {
        const char* use;
        // The first two cases cannot be split: "/C" has nothing before its slash and "C" has no
        // slash. The others split well but match nothing, which is no error. "A/B/c" shows that
        // the lookup of pass names is case-sensitive.
        const char* error;
    } cases[] = {{"/C", "UsePass: unable to separate shader/passname part in '/C'"},
                 {"C", "UsePass: unable to separate shader/passname part in 'C'"},
                 {"A/B/MISSING", nullptr},
                 {"Unknown/C", nullptr},
                 {"A/B/c", nullptr}};
    for (const auto& c : cases)
    {
        ShaderErrors errors;
        LogCapture quiet;
        // FIRST could run by itself, so its absence from the result shows that a failed UsePass
        // takes the whole subshader with it.
        const std::string dropped = std::string("UsePass \"") + c.use + "\"\n" + ProgramPass("Name \"FIRST\"");
        RuntimeShader* shader = Build(ShaderText("User", {dropped, ProgramPass("Name \"KEPT\"")}), errors);
        ASSERT_NE(nullptr, shader) << c.use;
        ASSERT_EQ(1u, shader->subShaders.size()) << c.use;
        EXPECT_EQ("KEPT", shader->subShaders[0]->passes[0]->name) << c.use;
        EXPECT_EQ(c.error != nullptr, errors.HasErrors()) << c.use;
        if (c.error)
        {
            EXPECT_TRUE(Contains(ErrorMessages(errors), c.error)) << c.use;
        }
        delete shader;
    }
}

// A name of 300 characters is handled like "Unknown/C" above: its subshader goes, the next one
// stays, and no error is raised.
TEST_F(ShaderAssetTest, OverlongUsePassShaderNameIsAnUnknownShader)
{
    ShaderErrors errors;
    LogCapture quiet;
    const std::string use = "UsePass \"" + std::string(300, 'S') + "/C\"\n";
    RuntimeShader* shader = Build(ShaderText("User", {use + ProgramPass(), ProgramPass("Name \"KEPT\"")}), errors);
    ASSERT_NE(nullptr, shader);
    EXPECT_EQ(1u, shader->subShaders.size());
    EXPECT_FALSE(errors.HasErrors());
    delete shader;
}

TEST_F(ShaderAssetTest, DeferredPassVanishesWithoutDeferredShading)
{
    // The outcome depends on this capability, so the test stops here if the environment offers
    // deferred shading.
    ASSERT_FALSE(GetGraphicsCaps().supportsDeferredShading);
    ShaderErrors errors;
    RuntimeShader* shader = Build(
        ShaderText("Deferred", {ProgramPass("Name \"GBUFFER\" Tags { \"LightMode\" = \"Deferred\" }") + ProgramPass("Name \"OTHER\"")}),
        errors);
    ASSERT_NE(nullptr, shader);
    ASSERT_EQ(1u, shader->subShaders[0]->passes.size());
    // With the GBUFFER pass gone, the pass behind it moves up to index 0.
    EXPECT_EQ("OTHER", shader->subShaders[0]->passes[0]->name);
    delete shader;
}

// Three passes separate the conditions. The first is a shadow caster with the literal 1, 1 and
// gets zero. The second is a shadow caster whose offsets come from properties, and keeps the
// bindings. The third has the literal 1, 1 without the shadow tags and keeps it.
TEST_F(ShaderAssetTest, ShadowCasterOffsetOfOneOneBecomesZeroUnlessBound)
{
    const std::string text = ShaderText(
        "Offsets", {ProgramPass(std::string(kShadowCasterTags) + " Offset 1, 1") + ProgramPass(std::string(kShadowCasterTags) + " Offset [_F], [_U]") +
                    ProgramPass("Offset 1, 1")});
    ShaderErrors errors;
    RuntimeShader* shader = Build(text, errors);
    ASSERT_NE(nullptr, shader);
    const dynamic_array<Pass*>& passes = shader->subShaders[0]->passes;
    ASSERT_EQ(3u, passes.size());
    EXPECT_EQ(0.0f, passes[0]->state.offsetFactor.value);
    EXPECT_EQ(0.0f, passes[0]->state.offsetUnits.value);
    // A property other than -1 means the offset is bound to a material property, so its literal
    // value is not what counts.
    EXPECT_NE(-1, passes[1]->state.offsetFactor.property);
    EXPECT_NE(-1, passes[1]->state.offsetUnits.property);
    EXPECT_EQ(1.0f, passes[2]->state.offsetFactor.value);
    EXPECT_EQ(1.0f, passes[2]->state.offsetUnits.value);
    delete shader;
}

TEST_F(ShaderAssetTest, UnsupportedPassesAreReportedAsTheyAreRemoved)
{
    const std::string noPrograms = Warning("S", "Pass 'P' has no shader programs (Fixed-Function not supported)");
    const struct
    {
        std::string subShader;
        // The expected console text is the complete output in order. The same unsupported pass P
        // ends differently by its light mode and its neighbours: next to an untagged pass it
        // brings the subshader down, next to a shadow caster it is removed alone. As the only
        // ForwardBase pass it gives "All passes removed", and as VertexLMRGBM it goes without a
        // removal line.
        std::string console;
        bool survives;
    } cases[] = {
        {FixedFunctionPass("Name \"P\"") + ProgramPass(), noPrograms + Warning("S", "Pass 'P' removed.") + Warning("S", "Has unsupported passes"), false},
        {FixedFunctionPass("Name \"P\"") + ProgramPass(kShadowCasterTags), noPrograms + Warning("S", "Pass 'P' removed."), true},
        {FixedFunctionPass("Name \"P\" Tags { \"LightMode\" = \"ForwardBase\" }"), noPrograms + Warning("S", "All passes removed"), false},
        {FixedFunctionPass("Name \"P\" Tags { \"LightMode\" = \"VertexLMRGBM\" }") + ProgramPass(), noPrograms, true},
    };
    for (const auto& c : cases)
    {
        ShaderErrors errors;
        // Each case needs its own capture, because the comparison below is for equality and would
        // fail on lines left from an earlier case.
        LogCapture log;
        RuntimeShader* shader = Build(ShaderText("S", {c.subShader}), errors);
        EXPECT_EQ(c.console, LogCapture::Text()) << c.subShader;
        EXPECT_EQ(c.survives, shader != nullptr) << c.subShader;
        delete shader;
    }
}

TEST_F(ShaderAssetTest, ForwardPathIsDroppedWholeWhenOneOfItsPassesFails)
{
    // ADD has programs and could run, but it belongs to the same forward path as the failing
    // ForwardBase pass. ALWAYS carries no LightMode tag and is therefore unaffected.
    const std::string subShader = FixedFunctionPass("Tags { \"LightMode\" = \"ForwardBase\" }") +
                                  ProgramPass("Name \"ADD\" Tags { \"LightMode\" = \"ForwardAdd\" }") + ProgramPass("Name \"ALWAYS\"");
    ShaderErrors errors;
    LogCapture quiet;
    RuntimeShader* shader = Build(ShaderText("S", {subShader}), errors);
    ASSERT_NE(nullptr, shader);
    ASSERT_EQ(1u, shader->subShaders[0]->passes.size());
    EXPECT_EQ("ALWAYS", shader->subShaders[0]->passes[0]->name);
    EXPECT_EQ(1, shader->subShaders[0]->passCount);
    // Passes that leave with their path are not reported one by one, unlike pass P in the test
    // before.
    EXPECT_EQ(std::string::npos, LogCapture::Text().find("removed."));
    delete shader;
}

TEST_F(ShaderAssetTest, OfTwoUnsupportedShadowPassesOnlyTheLastSubShadersSurvives)
{
    // Both subshaders get the same pair, an unsupported shadow pass and a working BASE pass, so
    // only their order and LOD tell them apart.
    const std::string subShader = FixedFunctionPass(kShadowCasterTags) + ProgramPass("Name \"BASE\"");
    ShaderErrors errors;
    LogCapture quiet;
    RuntimeShader* shader = Build(ShaderText("S", {"LOD 100\n" + subShader, "LOD 200\n" + subShader}), errors);
    ASSERT_NE(nullptr, shader);
    ASSERT_EQ(1u, shader->subShaders.size());
    const SubShader& kept = *shader->subShaders[0];
    EXPECT_EQ(200, kept.lod);
    EXPECT_EQ(2u, kept.passes.size()) << "the shadow pass stays reachable";
    // passes.size() and passCount differ on purpose here: the list holds the shadow pass as well,
    // while the count covers just BASE. Code that walks the passes must choose the right one.
    EXPECT_EQ(1, kept.passCount);
    delete shader;
}

TEST_F(ShaderAssetTest, MoreThanFourTextureStagesAreRefused)
{
    std::string stages;
    // Five stages are one more than the maximum of 4 named in the warning.
    for (int i = 0; i < 5; ++i)
        stages += "SetTexture [_MainTex] { combine texture }\n";
    ShaderErrors errors;
    LogCapture log;
    const std::string pass = ProgramPass();
    // Texture stages close a pass, after its state and programs.
    const std::string staged = pass.substr(0, pass.rfind('}')) + stages + "}\n";
    EXPECT_EQ(nullptr, Build(ShaderText("Stages", {staged}), errors));
    EXPECT_NE(std::string::npos, LogCapture::Text().find(Warning("Stages", "Too many SetTexture combiners used (maximum is 4)")))
        << LogCapture::Text();
}

// Each row breaks one limit, and the message must name the parameter at fault. In a buffer of 32
// bytes, a four-float vector at 16 ends exactly at 32 and fits, the same vector at 32 starts past
// the end, and a matrix at 16 runs over it. An oversized buffer is reported under its own name,
// CB, not under the vector inside it.
TEST_F(ShaderAssetTest, BadParameterFromTheTextIsAnErrorNotALayout)
{
    const struct
    {
        const char* parameters;
        const char* bad; // null: accepted
    } cases[] = {
        {"Vector 0 [_V] 4", nullptr},
        {"Vector -16 [_V] 4", "_V"},
        {"Vector 0 [_V] 9", "_V"},
        {"Matrix 0 [_M] 5", "_M"},
        {"ConstBuffer \"CB\" 32 Vector 16 [_V] 4", nullptr},
        {"ConstBuffer \"CB\" 32 Vector 32 [_V] 4", "_V"},
        {"ConstBuffer \"CB\" 32 Matrix 16 [_M] 4", "_M"},
        {"ConstBuffer \"CB\" 100000 Vector 0 [_V] 4", "CB"},
        {"SetTexture 0 [_T] 2D 0", nullptr},
        {"SetTexture -1 [_T] 2D 0", "_T"},
        {"SetBuffer 100000 [_B]", "_B"},
    };
    for (const auto& c : cases)
    {
        // The parameters go into the vertex subprogram, ahead of its source string.
        const std::string pass = std::string("Pass { Program \"vp\" { SubProgram { ") + c.parameters +
                                 " \"vertex\" } } Program \"fp\" { SubProgram { \"fragment\" } } }\n";
        ShaderErrors errors;
        LogCapture quiet;
        RuntimeShader* shader = Build(ShaderText("Params", {pass}), errors);
        EXPECT_EQ(c.bad == nullptr, shader != nullptr) << c.parameters;
        if (c.bad)
        {
            EXPECT_TRUE(Contains(ErrorMessages(errors), std::string("Invalid GPU program parameter '") + c.bad + "'")) << c.parameters;
        }
        else
        {
            EXPECT_FALSE(errors.HasErrors()) << c.parameters;
        }
        delete shader;
    }
}

TEST_F(ShaderAssetTest, FallbackAppendsCopiesSharingTheFallbacksPasses)
{
    // Has to exist before Derived is built, as the fallback is looked up by name during that
    // build.
    Shader* base = MakeShader(ShaderText("Base", {"Tags { \"Queue\" = \"Transparent\" }\n" + ProgramPass("Name \"B\"")}), true);
    ASSERT_TRUE(base->IsSupported());
    Pass* shared = base->GetRuntimeShader()->subShaders[0]->passes[0];
    ShaderErrors errors;
    RuntimeShader* shader = Build(ShaderText("Derived", {ProgramPass("Name \"OWN\"")}, "Fallback \"Base\"\n"), errors);
    ASSERT_NE(nullptr, shader);
    // Own subshaders come first, so the one from the fallback is at index 1 and is a second
    // choice.
    ASSERT_EQ(2u, shader->subShaders.size());
    EXPECT_EQ(shared, shader->subShaders[1]->passes[0]);
    EXPECT_EQ(1, shader->subShaders[1]->passCount);
    // The pass itself is shared by reference, once by Base and once by Derived.
    EXPECT_EQ(2, shared->GetRefCount());
    delete shader;

    // Starts after the first build, so the equality check below sees only the message about the
    // missing fallback.
    LogCapture log;
    shader = Build(ShaderText("Lonely", {ProgramPass()}, "Fallback \"Nowhere\"\n"), errors);
    EXPECT_EQ("Shader 'Lonely': fallback shader 'Nowhere' not found\n", LogCapture::Text());
    delete shader;
}

TEST_F(ShaderAssetTest, KeptShadowPassWithMoreStagesThanInputsBindsOnlyExistingInputs)
{
    // Too many stages make the pass unsupported, yet a shadow pass stays reachable and its
    // channels are still set up: stages past the last vertex input bind nothing.
    std::string stages;
    for (int i = 0; i < 30; ++i)
        stages += "SetTexture [_MainTex] { combine texture }\n";
    const std::string shadow = "Pass { " + std::string(kShadowCasterTags) + " " + stages + "}\n";
    ShaderErrors errors;
    LogCapture quiet;
    RuntimeShader* shader = Build(ShaderText("Stages", {shadow + ProgramPass()}), errors);
    ASSERT_NE(nullptr, shader);
    const Pass& kept = *shader->subShaders[0]->passes[0];
    // Confirms the setup: the pass still has its 30 stages although it is over the maximum.
    ASSERT_EQ(30, kept.GetCombinerCount());
    // The last valid vertex input is still filled by a stage. The next check shows that the
    // surplus stages have not disturbed the position binding.
    EXPECT_EQ(kShaderChannelTexCoord0, kept.channels.GetSourceForTarget(kVertexCompCount - 1));
    EXPECT_EQ(kShaderChannelVertex, kept.channels.GetSourceForTarget(kVertexCompVertex));
    delete shader;
}
