/*
 * Checks the decisions made for a renderer before it is drawn: whether light probes light it,
 * which lightmap keywords and textures it gets, which subshader of a replacement shader draws it,
 * and whether a pass's required options are met. Most tests are tables of rows, each naming its
 * case so that a failure can be traced to it. The fixture installs its own device, and the tests
 * read results back from that device's builtin parameter values instead of from drawn output.
 * Objects made during a test are collected in one list and destroyed in TearDown, after the
 * device's texture slots have been cleared.
 */
#include <string>
#include <vector>

#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/Cameras/Tests/SceneTestSupport.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tests/ShaderTestDevice.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The order is shared with the bound array of the keyword test, which compares the two by index.
// TearDown also walks this list to clear the slots.
const char* const kLightmapSlots[] = {"zolva_Lightmap", "zolva_LightmapInd", "zolva_DynamicLightmap",
                                      "zolva_DynamicDirectionality", "zolva_DynamicNormal"};

// Builds one subshader with a single pass. Tags can go on either level, and results can be
// concatenated to give a shader several subshaders, indexed in the order they are joined.
std::string SubShaderText(const std::string& subShaderTags, const std::string& passTags = "")
{
    return "SubShader { " + subShaderTags + " Pass { " + passTags +
           " Program \"vp\" { SubProgram { \"vertex\" } } Program \"fp\" { SubProgram { \"fragment\" } } } }\n";
}

// Objects on a device that accepts every program; the textures, shaders and materials a test
// makes go with it.
class RendererLightingTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The slots are emptied before the textures are destroyed, so the device is not left
        // holding a texture that no longer exists.
        for (const char* name : kLightmapSlots)
        {
            int slot = -1;
            if (FindBuiltinTexEnvParam(name, slot))
                AssignTextureToSlot(device.GetBuiltinParamValues().texEnvs[slot], nullptr, -1, -1);
        }
        // Reverse order of creation destroys a material before the shader it was given.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroySingleObject(*it);
        Shader::ProcessDeferredChecks();
        CameraTest::TearDown();
    }

    // Each call gives a separate texture, told apart only by its ID; the fixture owns it.
    Texture* MakeTexture()
    {
        objects.push_back(Object::Produce(kTexture2DClassID, 0, kMemTexture, kCreateObjectDefault));
        return static_cast<Texture*>(objects.back());
    }

    // The shader joins the list before its text is parsed, so it is destroyed even when parsing
    // fails. A failure is reported but does not stop the test, and the shader is returned either
    // way.
    Shader* MakeShader(const std::string& name, const std::string& subShaders)
    {
        auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        objects.push_back(shader);
        LogCapture quiet;
        EXPECT_TRUE(shader->SetScriptText("Shader \"" + name + "\" {\n" + subShaders + "}\n")) << name;
        return shader;
    }

    // Reads the texture that the code under test left in the named builtin slot; nothing has to be
    // drawn for it.
    TextureID Bound(const char* name)
    {
        int slot = -1;
        EXPECT_TRUE(FindBuiltinTexEnvParam(name, slot)) << name;
        return device.GetBuiltinParamValues().texEnvs[slot].texture;
    }

    // As a member it outlives TearDown, which still writes to its slots.
    ShaderTestDevice device;
    // Owns what the tests produce, in order of creation.
    std::vector<Object*> objects;
};

// Joins the enabled keywords in the order of this list, not the order they were enabled, so
// expected strings must follow it. The OFF keywords are listed too, which exposes a renderer left
// with both halves of a pair on, or with neither.
std::string EnabledLightmapKeywords(const ShaderKeywordSet& keywords)
{
    std::string enabled;
    for (const char* name : {"LIGHTMAP_OFF", "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_COMBINED", "DIRLIGHTMAP_SEPARATE",
                             "DYNAMICLIGHTMAP_OFF", "DYNAMICLIGHTMAP_ON"})
    {
        if (keywords.IsEnabled(CreateShaderKeyword(name)))
            enabled += std::string(enabled.empty() ? "" : " ") + name;
    }
    return enabled;
}
} // namespace

TEST(RendererLightProbes, ProbesLightOnlyRenderersWithoutLightmapsWhoseUsageIsMet)
{
    // Usage 1 depends on probesAvailable and usage 2 on fixedAllowed. The first four rows set the
    // two flags to opposite values, so reading the wrong one fails. A real lightmap index rules
    // probes out whatever the flags say, and dynamic index 0 is a real one.
    struct Row
    {
        const char* name;
        int usage, staticIndex, dynamicIndex;
        bool probesAvailable, fixedAllowed, expected;
    } rows[] = {
        {"blending with probes", 1, -1, -1, true, false, true},
        {"blending without probes", 1, -1, -1, false, true, false},
        {"one fixed probe allowed", 2, -1, -1, false, true, true},
        {"one fixed probe refused", 2, -1, -1, true, false, false},
        {"probes off", 0, -1, -1, true, true, false},
        {"static lightmap 3", 1, 3, -1, true, true, false},
        {"static index 0xFFFE means none", 1, 0xFFFE, -1, true, true, true},
        {"dynamic lightmap 0", 1, -1, 0, true, true, false},
    };
    for (const Row& row : rows)
    {
        FakeSceneRenderer renderer;
        renderer.SetLightProbeUsage(row.usage);
        // The second argument picks the index: 0 for the static lightmap, 1 for the dynamic one.
        renderer.SetLightmapIndexInt(row.staticIndex, 0);
        renderer.SetLightmapIndexInt(row.dynamicIndex, 1);
        EXPECT_EQ(RendererUsesLightProbes(renderer, row.probesAvailable, row.fixedAllowed), row.expected) << row.name;
    }
}

TEST_F(RendererLightingTest, LightmapKeywordsAndTexturesFollowTheIndicesModesAndDefaults)
{
    const LightmapPair lightmaps[] = {{MakeTexture(), MakeTexture()}, {MakeTexture(), MakeTexture()}};
    const DynamicLightmapTriple dynamicLightmaps[] = {{MakeTexture(), MakeTexture(), MakeTexture()}};
    LightmapTables tables;
    tables.lightmaps = lightmaps;
    tables.lightmapCount = 2;
    tables.dynamicLightmaps = dynamicLightmaps;
    tables.dynamicLightmapCount = 1;
    tables.defaultLightmap = {MakeTexture(), MakeTexture()};
    tables.defaultDynamicLightmap = {MakeTexture(), MakeTexture(), MakeTexture()};
    // Fills every slot before each row. Finding it there afterwards shows that the slot was not
    // written.
    Texture* untouched = MakeTexture();
    const LightmapPair& pair1 = lightmaps[1];
    const LightmapPair& defaultPair = tables.defaultLightmap;
    const DynamicLightmapTriple& dynamic0 = dynamicLightmaps[0];
    const DynamicLightmapTriple& defaultTriple = tables.defaultDynamicLightmap;

    // Directional mode 1 expects COMBINED and 2 SEPARATE, but only when some lightmap is in use;
    // giMode 2 turns the keyword off. An index past the count, such as 5 of 2, still counts as
    // lightmapped and takes the defaults. A static lightmap binds both its textures even with
    // directionality off, as the last row shows, while a dynamic one binds directionality only in
    // modes 1 and 2 and the normal map only in mode 2.
    struct Row
    {
        const char* name;
        uint16_t staticIndex, dynamicIndex;
        int directionalMode, giMode;
        const char* keywords;
        // zolva_Lightmap, zolva_LightmapInd, zolva_DynamicLightmap, zolva_DynamicDirectionality, zolva_DynamicNormal
        Texture* bound[5];
    } rows[] = {
        {"no lightmaps", 0xFFFF, 0xFFFF, 1, 0, "LIGHTMAP_OFF DIRLIGHTMAP_OFF DYNAMICLIGHTMAP_OFF", {untouched, untouched, untouched, untouched, untouched}},
        {"static index 0xFFFE is none", 0xFFFE, 0xFFFF, 2, 0, "LIGHTMAP_OFF DIRLIGHTMAP_OFF DYNAMICLIGHTMAP_OFF", {untouched, untouched, untouched, untouched, untouched}},
        {"static lightmap 1, combined", 1, 0xFFFF, 1, 0, "LIGHTMAP_ON DIRLIGHTMAP_COMBINED DYNAMICLIGHTMAP_OFF", {pair1.lightmap, pair1.directional, untouched, untouched, untouched}},
        {"static index 5 of 2 takes the default pair", 5, 0xFFFF, 2, 0, "LIGHTMAP_ON DIRLIGHTMAP_SEPARATE DYNAMICLIGHTMAP_OFF", {defaultPair.lightmap, defaultPair.directional, untouched, untouched, untouched}},
        {"dynamic lightmap, combined: no normal map", 0xFFFF, 0, 1, 0, "LIGHTMAP_OFF DIRLIGHTMAP_COMBINED DYNAMICLIGHTMAP_ON", {untouched, untouched, dynamic0.lightmap, dynamic0.directionality, untouched}},
        {"dynamic lightmap, separate", 0xFFFF, 0, 2, 0, "LIGHTMAP_OFF DIRLIGHTMAP_SEPARATE DYNAMICLIGHTMAP_ON", {untouched, untouched, dynamic0.lightmap, dynamic0.directionality, dynamic0.normal}},
        {"dynamic index 3 of 1 takes the default triple", 0xFFFF, 3, 0, 0, "LIGHTMAP_OFF DIRLIGHTMAP_OFF DYNAMICLIGHTMAP_ON", {untouched, untouched, defaultTriple.lightmap, untouched, untouched}},
        {"realtime directionality answers none", 0, 0xFFFF, 1, 2, "LIGHTMAP_ON DIRLIGHTMAP_OFF DYNAMICLIGHTMAP_OFF", {lightmaps[0].lightmap, lightmaps[0].directional, untouched, untouched, untouched}},
    };
    // Shared by the rows, so each starts with whatever keywords the previous one left on.
    ShaderGlobalState passState;
    for (const Row& row : rows)
    {
        for (const char* name : kLightmapSlots)
        {
            int slot = -1;
            FindBuiltinTexEnvParam(name, slot);
            AssignTextureToSlot(device.GetBuiltinParamValues().texEnvs[slot], untouched, -1, -1);
        }
        // Stale keywords of an earlier renderer are switched off.
        for (const char* name : {"LIGHTMAP_ON", "LIGHTMAP_OFF", "DIRLIGHTMAP_SEPARATE", "DYNAMICLIGHTMAP_ON"})
            passState.keywords.Enable(CreateShaderKeyword(name));
        // Only the modes vary between rows; the texture arrays, counts and defaults stay as set
        // above.
        tables.directionalMode = row.directionalMode;
        tables.giMode = row.giMode;
        SetupLightmapKeywordsAndTextures(tables, passState, row.staticIndex, row.dynamicIndex);
        EXPECT_EQ(EnabledLightmapKeywords(passState.keywords), row.keywords) << row.name;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Bound(kLightmapSlots[i]), row.bound[i]->GetTextureID()) << row.name << ": " << kLightmapSlots[i];
    }
}

TEST_F(RendererLightingTest, EmptySettingsLightEveryLightmapIndexWithTheDefaults)
{
    // Both counts are 0, so every real index lies past the end and falls back to the defaults,
    // which are black here.
    const LightmapTables& tables = GetLightmapTables();
    EXPECT_EQ(tables.lightmapCount, 0u);
    EXPECT_EQ(tables.dynamicLightmapCount, 0u);
    EXPECT_EQ(tables.directionalMode, kDirLightmapOff);
    EXPECT_EQ(tables.defaultLightmap.lightmap, GetBlackTexture());
    EXPECT_EQ(tables.defaultDynamicLightmap.lightmap, GetBlackTexture());

    SetLightmapHDRDecodeParams(tables);
    int index = -1;
    // Stops the test if the name is unknown, since the index is used to read the vector on the
    // next line.
    ASSERT_TRUE(FindBuiltinVectorParam("zolva_Lightmap_HDR", index));
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[index].x, tables.lightmapDecode.x);
}

TEST_F(RendererLightingTest, AReplacementShaderDrawsWithTheSubshaderCarryingTheObjectsTag)
{
    const int renderType = GetShaderTagID("RenderType");
    const int opaque = GetShaderTagID("Opaque");
    const int transparent = GetShaderTagID("Transparent");
    Shader* opaqueObject = MakeShader("Test/OpaqueObject", SubShaderText("Tags { \"RenderType\" = \"Opaque\" }"));
    Shader* untagged = MakeShader("Test/Untagged", SubShaderText(""));
    // Transparent comes first, so a match on Opaque gives index 1 and can't be confused with the
    // fallback to the first subshader, 0.
    Shader* replacement = MakeShader("Test/Replacement", SubShaderText("Tags { \"RenderType\" = \"Transparent\" }") +
                                                             SubShaderText("Tags { \"RenderType\" = \"Opaque\" }"));
    Shader* transparentOnly = MakeShader("Test/TransparentOnly", SubShaderText("Tags { \"RenderType\" = \"Transparent\" }"));
    // The expected indices below only mean something if both subshaders were kept.
    ASSERT_EQ(replacement->GetSubShaderCount(), 2);

    // A tag of -1 means no tag is given, a value of -1 means the object's own value is looked up,
    // and an expected -1 means the object is not drawn. With value -1 the opaque object finds
    // subshader 1 of the replacement; passing transparent overrides its own tag and gives 0.
    struct Row
    {
        const char* name;
        const Shader* object;
        const Shader* replacement;
        int tag, value, expected;
    } rows[] = {
        {"no replacement: the object's active subshader", opaqueObject, nullptr, renderType, -1, 0},
        {"a replacement without a tag: its first subshader", opaqueObject, replacement, -1, -1, 0},
        {"the object's own value", opaqueObject, replacement, renderType, -1, 1},
        {"an explicit value", opaqueObject, replacement, renderType, transparent, 0},
        {"no replacement subshader with the value", opaqueObject, transparentOnly, renderType, -1, -1},
        {"an object without the tag is not drawn", untagged, replacement, renderType, -1, -1},
        {"an explicit value the replacement lacks", untagged, transparentOnly, renderType, opaque, -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GetReplacementSubShaderIndex(*row.object, row.replacement, row.tag, row.value), row.expected) << row.name;
}

TEST_F(RendererLightingTest, APassRequiringSoftVegetationRunsOnlyWhenTheQualityLevelHasIt)
{
    // The requirement is a tag on the pass, not on the subshader, hence the empty first argument.
    Shader* shader = MakeShader("Test/Grass", SubShaderText("", "Tags { \"RequireOptions\" = \"SoftVegetation\" }"));
    Shader* plain = MakeShader("Test/Plain", SubShaderText(""));
    auto* grass = static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemShader, kCreateObjectDefault));
    objects.push_back(grass);
    grass->SetShader(shader);
    auto* stone = static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemShader, kCreateObjectDefault));
    objects.push_back(stone);
    stone->SetShader(plain);

    auto* quality = static_cast<QualitySettings*>(Object::Produce(kQualitySettingsClassID, 0, kMemManager, kCreateObjectDefault));
    objects.push_back(quality);
    quality->SetDefaults();
    // The soft vegetation check finds the settings through this slot, so they have to be installed
    // before the first query.
    SetGameManagerAt(kGameManagerSlotQualitySettings, quality);
    for (const bool soft : {false, true})
    {
        // Edits the current level in place; the next query must see the new value without the
        // level being set again.
        quality->GetLevelsForEditing()[size_t(quality->GetCurrentIndex())].softVegetation = soft;
        EXPECT_EQ(IsSoftVegetationEnabled(), soft);
        EXPECT_EQ(ArePassOptionsEnabled(0, *grass), soft);
        EXPECT_TRUE(ArePassOptionsEnabled(0, *stone)) << "a pass requiring nothing runs at every level";
    }
    // Empties the slot before TearDown destroys the settings. With no settings installed soft
    // vegetation counts as off, while a pass without requirements still runs.
    SetGameManagerAt(kGameManagerSlotQualitySettings, nullptr);
    EXPECT_FALSE(IsSoftVegetationEnabled());
    EXPECT_TRUE(ArePassOptionsEnabled(0, *stone));
}
