/*
 * Checks how shader tags turn into render state: queue texts into numbers, pass tags into light
 * modes and options, and subshader tags into the choices a shader makes when loaded. The shader
 * tests build passes and subshaders by hand, set tags and limits, then call ReadTags or PostLoad,
 * which work out the derived fields, so inputs have to be set before those calls. Tag names and
 * values are both IDs from one global registry that ignores case. The last test tears that
 * registry down and builds it again, so it must leave it working for the rest of the process.
 */
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Runtime/ShaderLanguageStartup.h"
#include "Runtime/Shaders/Tests/ShaderTestDevice.h"

using namespace Quorvel;

namespace
{
// Returns a pass whose single reference belongs to the caller. A null light mode leaves the tag
// out, which is not the same as an unknown one.
Pass* MakePass(const char* lightMode)
{
    Pass* pass = ZOLVA_NEW(Pass, kMemShader)(Pass::kKindNormal);
    if (lightMode)
        pass->tags[kShaderTagLightMode] = GetShaderTagID(lightMode);
    // Has to come after the tag is set, as the light mode is worked out here and not when it is
    // used.
    pass->ReadTags();
    return pass;
}

// The new passes are handed to AddPass and not released here. A null entry in the list gives a
// pass without a LightMode tag.
SubShader* MakeSubShader(std::initializer_list<const char*> lightModes, int lod = 0)
{
    SubShader* subShader = new SubShader();
    subShader->lod = lod;
    for (const char* mode : lightModes)
        subShader->AddPass(MakePass(mode));
    return subShader;
}
}

TEST(ShaderQueue, NamesAndOffsets)
{
    struct Case
    {
        const char* text;
        bool ok;
        int queue;
    };
    // The limits apply to the sum, not to the offset: 2000 + 2147481647 is exactly INT_MAX and
    // passes, while one more is refused. In the same way 1000 - 2147484648 is INT_MIN, although
    // that offset alone does not fit in 32 bits. After a base name, a sign or a space may
    // introduce the offset, and text after its digits is ignored, but "Geometryx" is refused.
    const Case cases[] = {
        {"Background", true, 1000},
        {"alphatest", true, 2450},
        {"Geometry+1", true, 2001},
        {"Overlay-5", true, 3995},
        {"Transparent-100", true, 2900},
        {"Transparent 10", true, 3010},
        {"Geometry 5", true, 2005},
        {"Geometry+1abc", true, 2001},
        {"GEOMETRY", true, 2000},
        {"Geometryx", false, 0},
        {"Background-2147484649", false, 0},
        {"Opaque", false, 0},
        {"", false, 0},
        {"Geometry+2147481647", true, INT_MAX},
        {"Geometry+2147481648", false, 0},
        {"Background-2147484648", true, INT_MIN},
        {"Overlay+99999999999999999999", false, 0},
    };
    for (const Case& c : cases)
    {
        // Refused texts are expected to leave this 0.
        int queue = 0;
        EXPECT_EQ(c.ok, ParseShaderQueue(c.text, queue)) << c.text;
        EXPECT_EQ(c.queue, queue) << c.text;
    }
}

TEST(ShaderTags, TwelveFixedIdsCaseInsensitiveNamesAndUnknownIds)
{
    // The position in this list is the ID, so the order must match the built-in constants. The
    // spelling matters as well, because the name read back is compared exactly.
    const char* const fixed[] = {"LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex", "VertexLM", "VertexLMRGBM",
                                 "true", "QUEUE", "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR",
                                 "SHADOWSUPPORT"};
    for (int id = 0; id < kBuiltinShaderTagCount; ++id)
    {
        EXPECT_EQ(id, GetShaderTagID(fixed[id])) << fixed[id];
        EXPECT_EQ(fixed[id], GetShaderTagName(id));
    }
    EXPECT_EQ(kShaderTagLightMode, GetShaderTagID("LightMode"));
    EXPECT_EQ(kShaderTagTrue, GetShaderTagID("TRUE"));
    // Lookup ignores case, but the name returned keeps the spelling it was registered with.
    EXPECT_EQ("Vertex", GetShaderTagName(GetShaderTagID("vertex")));
    // IDs beyond either end of the registry give a placeholder name.
    EXPECT_EQ("<unknown tag>", GetShaderTagName(1 << 20));
    EXPECT_EQ("<unknown tag>", GetShaderTagName(-1));
}

class RuntimeShaderTest : public testing::Test
{
protected:
    // A member, so each test gets a device of its own that lasts until its body has finished.
    ScopedShaderTestDevice scope;
};

TEST_F(RuntimeShaderTest, LightModesComeFromTagsOrLighting)
{
    struct Case
    {
        const char* tag;
        bool lighting;
        int mode;
    };
    // A tag wins over the lighting flag, as the third row shows. Only without a tag does lighting
    // decide, between vertex and always.
    const Case cases[] = {
        {"FORWARDBASE", false, kLightModeForwardBase},
        {"ForwardBase", false, kLightModeForwardBase},
        {"forwardbase", true, kLightModeForwardBase},
        {"ShadowCaster", false, kLightModeShadowCaster},
        {"Meta", false, kLightModeMeta},
        {nullptr, true, kLightModeVertex},
        {nullptr, false, kLightModeAlways},
    };
    for (const Case& c : cases)
    {
        // Built without MakePass because the lighting flag must be set before ReadTags runs.
        Pass* pass = ZOLVA_NEW(Pass, kMemShader)(Pass::kKindNormal);
        pass->state.lighting = c.lighting;
        if (c.tag)
            pass->tags[kShaderTagLightMode] = GetShaderTagID(c.tag);
        pass->ReadTags();
        EXPECT_EQ(c.mode, pass->state.lightMode) << (c.tag ? c.tag : "<none>");
        pass->Release();
    }
}

TEST_F(RuntimeShaderTest, UnknownLightModeLogsAndCountsAsAlways)
{
    // Capture starts before MakePass, since the message is logged while the tags are read there.
    LogCapture log;
    Pass* pass = MakePass("ForwardTwice");
    EXPECT_EQ(kLightModeAlways, pass->state.lightMode);
    EXPECT_NE(std::string::npos, log.Text().find("Invalid lightMode: ForwardTwice"));
    pass->Release();
}

TEST_F(RuntimeShaderTest, RequireOptionsAndShadowPasses)
{
    Pass* pass = MakePass("SHADOWCOLLECTOR");
    // The whole text is one tag value that holds two words. Only the soft vegetation word yields
    // an option; "wind" adds nothing.
    pass->tags[kShaderTagRequireOptions] = GetShaderTagID("softvegetation wind");
    pass->ReadTags();
    EXPECT_EQ(kRenderOptionSoftVegetation, pass->requiredOptions);
    EXPECT_TRUE(pass->IsShadowPass());
    pass->tags[kShaderTagRequireOptions] = GetShaderTagID("Wind");
    pass->tags[kShaderTagLightMode] = GetShaderTagID("FORWARDBASE");
    // Reading again replaces the earlier results instead of adding to them, so the option and the
    // shadow state both go away.
    pass->ReadTags();
    EXPECT_EQ(0, pass->requiredOptions);
    EXPECT_FALSE(pass->IsShadowPass());
    pass->Release();
}

TEST_F(RuntimeShaderTest, LodLimitPicksTheCheaperSubShader)
{
    RuntimeShader shader;
    shader.AddSubShader(MakeSubShader({"VERTEX", "FORWARDBASE"}, 300));
    shader.AddSubShader(MakeSubShader({"FORWARDBASE"}, 100));
    // A limit of 200 rules out the subshader with LOD 300 and admits the one with 100. That one
    // has only a forward pass, so both vertex paths end at -1.
    shader.maximumLOD = 200;
    shader.PostLoad();
    EXPECT_EQ(1, shader.activeSubShader);
    EXPECT_EQ(-1, shader.pathSubShader[kPathVertex]);
    EXPECT_EQ(-1, shader.pathSubShader[kPathVertexLightmapped]);
    EXPECT_EQ(1, shader.pathSubShader[kPathForward]);
    EXPECT_TRUE(shader.hasLitSubShader);

    shader.maximumLOD = -1; // the global limit admits both
    // PostLoad can run again after a change of limit and makes each choice anew.
    shader.PostLoad();
    EXPECT_EQ(0, shader.activeSubShader);
    EXPECT_EQ(0, shader.pathSubShader[kPathVertex]);
    EXPECT_EQ(0, shader.pathSubShader[kPathForward]);
}

TEST_F(RuntimeShaderTest, LaterPathIsClearedWhenAnEarlierPathPrefersAnEarlierSubShader)
{
    // Forward is found at 0 and vertex at 1. The vertex choice is not earlier than the forward
    // one, so both stay.
    RuntimeShader forwardFirst;
    forwardFirst.AddSubShader(MakeSubShader({"FORWARDBASE"}));
    forwardFirst.AddSubShader(MakeSubShader({"VERTEX"}));
    forwardFirst.PostLoad();
    EXPECT_EQ(1, forwardFirst.pathSubShader[kPathVertex]);
    EXPECT_EQ(0, forwardFirst.pathSubShader[kPathForward]);

    // With the order reversed, vertex is found at 0 and forward would be 1, so the forward path is
    // cleared to -1.
    RuntimeShader vertexFirst;
    vertexFirst.AddSubShader(MakeSubShader({"VERTEX"}));
    vertexFirst.AddSubShader(MakeSubShader({"FORWARDBASE", "VERTEXLM"}));
    vertexFirst.PostLoad();
    EXPECT_EQ(0, vertexFirst.pathSubShader[kPathVertex]);
    EXPECT_EQ(-1, vertexFirst.pathSubShader[kPathForward]);
    EXPECT_EQ(1, vertexFirst.pathSubShader[kPathVertexLightmapped]) << "the lightmapped path is never cleared";
}

TEST_F(RuntimeShaderTest, PathMasksOfAlwaysAndShadowOnlySubShaders)
{
    RuntimeShader shader;
    shader.AddSubShader(new SubShader()); // no passes: never qualifies
    shader.AddSubShader(MakeSubShader({"SHADOWCASTER"}));
    shader.AddSubShader(MakeSubShader({nullptr, "ALWAYS"}));
    shader.PostLoad();
    EXPECT_EQ(0u, shader.subShaders[1]->pathMask);
    // 5 has two bits set, one each for the vertex and forward paths. A pass without a tag and an
    // ALWAYS pass serve both, yet neither counts as lit.
    EXPECT_EQ(5u, shader.subShaders[2]->pathMask);
    EXPECT_FALSE(shader.subShaders[2]->hasLitPasses);
    EXPECT_EQ(0, shader.subShaders[1]->shadowCasterPass);
    EXPECT_EQ(-1, shader.subShaders[2]->shadowCasterPass);
    EXPECT_EQ(1, shader.activeSubShader) << "a shadow-only subshader may still be active";
    EXPECT_EQ(2, shader.pathSubShader[kPathVertex]);
    EXPECT_EQ(2, shader.pathSubShader[kPathForward]) << "kept: the vertex path chose the same subshader, not an earlier one";
    EXPECT_FALSE(shader.hasLitSubShader);

    RuntimeShader none;
    none.AddSubShader(new SubShader());
    none.PostLoad();
    // When no subshader qualifies, the active index is still 0. The path entries of -1 are what
    // show that nothing can be drawn.
    EXPECT_EQ(0, none.activeSubShader);
    for (int path = 0; path < kLightingPathCount; ++path)
        EXPECT_EQ(-1, none.pathSubShader[path]);
}

TEST_F(RuntimeShaderTest, ForwardAddFlagsAndShadowCasterIndex)
{
    SubShader* subShader = MakeSubShader({"FORWARDBASE", "FORWARDADD", "ShadowCaster", "SHADOWCASTER"});
    // The presence of the tag is what counts, whatever its value. It is set before PostLoad, which
    // works out the flag.
    subShader->passes[1]->tags[kShaderTagShadowSupport] = GetShaderTagID("anything");
    subShader->PostLoad();
    EXPECT_TRUE(subShader->hasForwardAddPass);
    EXPECT_TRUE(subShader->forwardAddShadows);
    // The first of the two casters, at indices 2 and 3, is taken.
    EXPECT_EQ(2, subShader->shadowCasterPass);
    EXPECT_EQ(1u << kPathForward, subShader->pathMask);

    // A shadow caster beyond the counted passes is not the subshader's caster.
    subShader->passCount = 2;
    subShader->PostLoad();
    EXPECT_EQ(-1, subShader->shadowCasterPass);
    // No shader was given this subshader, so the test frees it.
    delete subShader;
}

TEST_F(RuntimeShaderTest, QueuesAndSubShaderTags)
{
    LogCapture log;
    RuntimeShader shader;
    SubShader* first = MakeSubShader({"FORWARDBASE"});
    // The text does not parse as a queue, which leaves the subshader's queue at -1 and logs the
    // text.
    first->tags[kShaderTagQueue] = GetShaderTagID("Geometryx");
    first->tags[kShaderTagIgnoreProjector] = GetShaderTagID("TRUE");
    first->tags[kShaderTagForceNoShadowCasting] = kShaderTagTrue;
    first->tags[GetShaderTagID("RenderType")] = GetShaderTagID("Opaque");
    SubShader* second = MakeSubShader({"FORWARDBASE"});
    second->tags[kShaderTagQueue] = GetShaderTagID("Transparent+1");
    second->tags[GetShaderTagID("RenderType")] = GetShaderTagID("Transparent");
    shader.AddSubShader(first);
    shader.AddSubShader(second);
    shader.PostLoad();

    EXPECT_NE(std::string::npos, log.Text().find("Undefined Queue: 'Geometryx'"));
    EXPECT_EQ(-1, first->queue);
    EXPECT_EQ(3001, second->queue);
    EXPECT_EQ(2000, shader.queue) << "the active subshader's undefined queue keeps the default";
    EXPECT_EQ(2000, shader.GetSubShaderQueue(0));
    EXPECT_EQ(3001, shader.GetSubShaderQueue(1));
    EXPECT_TRUE(shader.ignoreProjector);
    EXPECT_FALSE(first->castsShadows);
    EXPECT_TRUE(second->castsShadows);

    const int renderType = GetShaderTagID("RenderType");
    EXPECT_EQ(GetShaderTagID("Opaque"), shader.GetTag(renderType, true));
    EXPECT_EQ(GetShaderTagID("Opaque"), shader.GetTag(renderType, false));
    // The raw tag can still be read although its text gave no queue.
    EXPECT_EQ(GetShaderTagID("Geometryx"), shader.GetTag(kShaderTagQueue, false));
    // Only the second subshader gets this tag, and only after PostLoad: GetTag reads the tags as
    // they are now. Passing true limits the search to the active subshader, which is the first, so
    // the tag is not found there.
    const int secondOnly = GetShaderTagID("SecondOnly");
    second->tags[secondOnly] = kShaderTagTrue;
    EXPECT_EQ(kShaderTagTrue, shader.GetTag(secondOnly, false));
    EXPECT_EQ(-1, shader.GetTag(secondOnly, true));
    EXPECT_EQ(-1, shader.GetTag(GetShaderTagID("NoSuchTag"), false));
    // Value IDs ignore case too, so "transparent" finds the subshader tagged "Transparent".
    EXPECT_EQ(1, shader.GetSubShaderWithTagValue(renderType, GetShaderTagID("transparent")));
    EXPECT_EQ(-1, shader.GetSubShaderWithTagValue(renderType, GetShaderTagID("Overlayish")));
}

TEST_F(RuntimeShaderTest, BatchingModeFromTheActiveSubShader)
{
    struct Case
    {
        const char* value;
        int mode;
        bool disabledAtZero;
        bool disabledWhileFading;
    };
    // Each row is tested at fade 0 and 0.5. "True" disables batching at both, while "lodfading"
    // does so only at 0.5. "False" behaves like a missing tag.
    const Case cases[] = {
        {nullptr, RuntimeShader::kBatchingAllowed, false, false},
        {"True", RuntimeShader::kBatchingDisabled, true, true},
        {"lodfading", RuntimeShader::kBatchingDisabledWhileFading, false, true},
        {"False", RuntimeShader::kBatchingAllowed, false, false},
    };
    for (const Case& c : cases)
    {
        RuntimeShader shader;
        SubShader* subShader = MakeSubShader({"FORWARDBASE"});
        if (c.value)
            subShader->tags[GetShaderTagID("DisableBatching")] = GetShaderTagID(c.value);
        shader.AddSubShader(subShader);
        shader.PostLoad();
        EXPECT_EQ(c.mode, shader.batchingMode) << (c.value ? c.value : "<none>");
        EXPECT_EQ(c.disabledAtZero, shader.IsBatchingDisabled(0.0f));
        EXPECT_EQ(c.disabledWhileFading, shader.IsBatchingDisabled(0.5f));
    }
}

TEST_F(RuntimeShaderTest, InsertPassTakesAReferenceAndDependenciesMatchExactly)
{
    // One reference comes from creation and a second from InsertPass, which puts the pass in front
    // of the existing one. The inner scope destroys the subshader, which gives back only its own
    // reference, so the count returns to 1.
    Pass* shared = MakePass("ALWAYS");
    {
        SubShader subShader;
        subShader.AddPass(MakePass("FORWARDBASE"));
        subShader.InsertPass(shared);
        EXPECT_EQ(2, subShader.passCount);
        EXPECT_EQ(shared, subShader.passes[0]);
        EXPECT_EQ(2, shared->GetRefCount());
    }
    EXPECT_EQ(1, shared->GetRefCount());
    shared->Release();

    RuntimeShader shader;
    // The names differ only in case. Unlike tags, dependencies are matched exactly, so the second
    // entry is the one found.
    shader.dependencies = {{"BaseMapShader", "Hidden/Base"}, {"basemapshader", "Hidden/Other"}};
    ASSERT_NE(nullptr, shader.FindDependency("basemapshader"));
    EXPECT_EQ("Hidden/Other", *shader.FindDependency("basemapshader"));
    EXPECT_EQ(nullptr, shader.FindDependency("Missing"));
}

TEST(TextureCombiner, UnpacksTwoAndThreeArgumentWords)
{
    // The parser's default colour stage: previous * texture, scale 1.
    TextureCombinerDesc::Combiner modulate = TextureCombinerDesc::UnpackCombiner(0x01010201);
    EXPECT_EQ(2, modulate.operation);
    EXPECT_EQ(1, modulate.sources[0]);
    EXPECT_EQ(0, modulate.operands[0]);
    EXPECT_EQ(1, modulate.sources[1]);
    EXPECT_EQ(0, modulate.operands[1]);
    EXPECT_EQ(0, modulate.sources[2]);
    EXPECT_EQ(1, modulate.scale);

    // Bit 15 set: a third argument; bits 13-14 pick operation 8 over 5.
    const uint32_t lerp = (2u << 24) | (3u << 16) | (1u << 18) | 0x8000 | (2u << 8) | (1u << 11) | 1u | (2u << 2);
    TextureCombinerDesc::Combiner three = TextureCombinerDesc::UnpackCombiner(lerp);
    EXPECT_EQ(5, three.operation);
    EXPECT_EQ(3, three.sources[0]);
    EXPECT_EQ(1, three.operands[0]);
    EXPECT_EQ(1, three.sources[1]);
    EXPECT_EQ(2, three.operands[1]);
    EXPECT_EQ(2, three.sources[2]);
    // Bits 11 and 12 move down to 1 and 2 and the lowest bit is set. With bit 11 on, the operand
    // is 2 | 1 = 3.
    EXPECT_EQ(((lerp >> 10) & 6) | 1, uint32_t(three.operands[2]));
    EXPECT_EQ(2, three.scale);
    EXPECT_EQ(8, TextureCombinerDesc::UnpackCombiner(lerp | 0x2000).operation);
}

TEST(ShaderLanguageStartup, RegistriesExistAfterRuntimeStartupAndComeBackWithTheirBuiltinNames)
{
    // The test binary ran the runtime start-up: both registries are there.
    EXPECT_STREQ("SHADOWS_SCREEN", GetShaderKeywordName(kKeywordShadowsScreen));
    EXPECT_EQ("SHADOWSUPPORT", GetShaderTagName(kShaderTagShadowSupport));

    // The registries are shared by the whole process, so InitShaderLanguage must follow before
    // another test looks up a tag. In between, a name lookup gives the placeholder.
    CleanupShaderLanguage();
    EXPECT_EQ("<unknown tag>", GetShaderTagName(kShaderTagShadowSupport));
    InitShaderLanguage();
    EXPECT_STREQ("FOG_EXP", GetShaderKeywordName(kKeywordFogExp));
    EXPECT_EQ(kShaderTagQueue, GetShaderTagID("Queue"));
    // The built-in tags take the IDs below the count, so the first new name gets the count itself.
    // This also shows that names added by earlier tests, such as "RenderType", did not survive the
    // restart.
    EXPECT_EQ(kBuiltinShaderTagCount, GetShaderTagID("FirstTagAfterRestart"));
}
