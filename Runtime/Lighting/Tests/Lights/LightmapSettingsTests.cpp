/*
 * Checks how lightmap settings build their texture tables, choose decode vectors, merge with an
 * additively loaded scene and read older records. Small stored structs stand in for records of
 * earlier versions, and the fixture makes settings that are either current in the manager slot or
 * merely loaded. The merge tests put loaded objects in a queue and fire the scene integration
 * callback, then look at renderer indices and at which settings survive. The slot is shared by the
 * whole process, so the fixture empties it before its objects are destroyed.
 */
#include "Runtime/Lighting/Tests/Lights/LightTestSupport.h"

#include <memory>
#include <string>

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Lighting/LightingRegistration.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Tests/Lights/LightmapTestSupport.h"
#include "Runtime/Serialization/LoadedObjectQueue.h"
#include "Runtime/Shaders/Tests/ColorSpaceTestSupport.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/TextureDecodeValues.h"

namespace
{
// Writes a GI settings record under a chosen version. The dynamic environment field can be left
// out altogether, which lets a test tell a missing field from one stored as false.
struct StoredGISettings
{
    int version = GISettings::kVersion;
    bool hasDynamicEnvironment = false;
    bool dynamicEnvironment = true;
    bool realtimeLightmaps = true;

    static const char* GetTypeString() { return "GISettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(realtimeLightmaps, "m_EnableRealtimeLightmaps");
        if (hasDynamicEnvironment)
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
    }
};

// A stored lightmap settings record of any version: the fields a test names.
struct StoredLightmapSettings
{
    int version = LightmapSettings::kVersion;
    // No test changes this, so a lightmaps mode of 1 after reading comes from the version upgrade
    // and not from the record.
    int32_t lightmapsMode = 0;
    StoredGISettings giSettings;

    static const char* GetTypeString() { return "LightmapSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(lightmapsMode, "m_LightmapsMode");
        transfer.Transfer(giSettings, "m_GISettings");
    }
};

// What the scene loading fires once a scene's objects are integrated.
void AfterSceneIntegration(LoadedObjectQueue& queue, int loadMode)
{
    // The load mode decides whether a merge happens: the tests below expect one for 1 and 5 and
    // none for 2.
    GetGlobalCallbacks().afterIntegrateLoadedObjects.Invoke("extra.scene", queue, loadMode);
}
} // namespace

class LightmapSettingsTest : public LightTest
{
protected:
    void TearDown() override
    {
        // Must come before the base TearDown, which destroys the settings this slot points to.
        SetGameManagerAt(kGameManagerSlotLightmapSettings, nullptr);
        LightTest::TearDown();
    }

    // Passing false leaves the slot as it is, as for the settings of a second scene that arrive
    // while another scene's are current.
    LightmapSettings& MakeSettings(bool current = true)
    {
        auto& settings = Make<LightmapSettings>(LightmapSettings::kClassID);
        settings.SetDefaults();
        if (current)
            SetGameManagerAt(kGameManagerSlotLightmapSettings, &settings);
        return settings;
    }

    // Callers take data() from the returned temporary, and that pointer is valid only until the
    // end of the calling statement.
    static std::vector<LightmapData> Lightmaps(int count, Texture2D* texture = nullptr)
    {
        std::vector<LightmapData> lightmaps(static_cast<size_t>(count));
        for (LightmapData& data : lightmaps)
            data.m_Lightmap = PPtr<Texture2D>(texture);
        return lightmaps;
    }

    LightmapTestRenderer& MakeRenderer(int staticIndex, int realtimeIndex)
    {
        auto& renderer = Make<LightmapTestRenderer>(kLightmapTestRendererClassID);
        // Slot 0 holds the static lightmap index and slot 1 the realtime one.
        renderer.SetLightmapIndexInt(staticIndex, 0);
        renderer.SetLightmapIndexInt(realtimeIndex, 1);
        return renderer;
    }
};

TEST_F(LightmapSettingsTest, TextureTableTakesBlackForMissingTextures)
{
    BuiltinTextures::Create();
    Texture* black = GetBlackTexture();
    ASSERT_NE(nullptr, black);
    Texture2D& colour = MakeTexture(kTexture2DClassID, 4, 4);
    Texture2D& indirect = MakeTexture(kTexture2DClassID, 4, 4);
    LightmapSettings& settings = MakeSettings();
    LightmapData data[2];
    data[0].m_Lightmap = PPtr<Texture2D>(&colour);
    data[1].m_Lightmap = PPtr<Texture2D>(InstanceID(987654321)); // names nothing
    data[1].m_IndirectLightmap = PPtr<Texture2D>(&indirect);
    // Entry 0 lacks its indirect texture and entry 1 has an ID that resolves to nothing, so both
    // kinds of gap are covered, each beside a texture that must be kept.
    settings.AppendLightmaps(data, 2);

    const LightmapTables& tables = settings.GetTables();
    ASSERT_EQ(2u, tables.lightmapCount);
    EXPECT_EQ(&colour, tables.lightmaps[0].lightmap);
    EXPECT_EQ(black, tables.lightmaps[0].directional);
    EXPECT_EQ(black, tables.lightmaps[1].lightmap);
    EXPECT_EQ(&indirect, tables.lightmaps[1].directional);
    EXPECT_EQ(black, tables.defaultLightmap.lightmap);

    // The realtime-GI output: a missing texture is black too.
    const DynamicLightmapTriple triple{&colour, nullptr, &indirect};
    settings.SetDynamicLightmapTextures(&triple, 1);
    ASSERT_EQ(1u, settings.GetTables().dynamicLightmapCount);
    EXPECT_EQ(black, settings.GetTables().dynamicLightmaps[0].directionality);
    EXPECT_EQ(&indirect, settings.GetTables().dynamicLightmaps[0].normal);

    // The cameras reach the same tables through the lighting hooks.
    RegisterLightingPlayerHooks();
    // Comparing addresses shows that the hook hands out the settings' own tables and not a copy.
    EXPECT_EQ(&settings.GetTables(), &GetLightmapTables());
}

TEST_F(LightmapSettingsTest, DecodeVectorsInBothColourSpaces)
{
    LightmapSettings& settings = MakeSettings();
    Texture2D& rgbm = MakeTexture(kTexture2DClassID, 4, 4);
    rgbm.SetUsageMode(2);
    rgbm.SetStoredColorSpace(1);
    struct Case
    {
        const char* name;
        int colorSpace;
        bool lightmap;
        Vector4f decode;
        Vector4f dynamicDecode;
    };
    // The order matters: one settings object serves all cases and keeps its lightmap once
    // appended, so the case without a lightmap has to come first.
    const Case cases[] = {
        {"unknown colour space, no lightmap", -1, false, GetTextureDecodeValues(0, 0, 1.0f), Vector4f(5, 1, 0, 0)},
        {"gamma, RGBM lightmap", 0, true, Vector4f(5, 1, 0, 0), Vector4f(5, 0.45454547f, 0, 0)},
        {"linear, RGBM lightmap in its colour space", 1, true, Vector4f(GammaToLinearSpace(1.0f) * 34.493244f, 2.2f, 0, 0),
         Vector4f(5, 1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The scope ends with each pass of the loop, so no colour space carries over into the next
        // case.
        std::unique_ptr<ColorSpaceScope> space(c.colorSpace >= 0 ? new ColorSpaceScope(c.colorSpace) : nullptr);
        if (c.lightmap && settings.GetLightmaps().empty())
            settings.AppendLightmaps(Lightmaps(1, &rgbm).data(), 1);
        // Floats near 34 lie about 4e-6 apart, wider than the 1e-6 tolerance of ExpectVector, so
        // the linear case has to match exactly.
        ExpectVector(c.decode, settings.GetLightmapDecodeValues(), "lightmap decode");
        // This one is static and follows the colour space alone; an unknown space gives the same
        // values as linear.
        ExpectVector(c.dynamicDecode, LightmapSettings::GetDefaultHDRDecodeValues(), "dynamic decode");
    }
}

TEST_F(LightmapSettingsTest, AppendingStopsAtTheLightmapLimit)
{
    struct Case
    {
        int present, appended, expectedCount;
        const char* message;
    };
    // With 250 present there is room for 4 of the 10, and with 254 for none. 3 + 251 reaches the
    // limit exactly, which is still allowed and logs nothing.
    const Case cases[] = {
        {250, 10, 254, "Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 4 "
                       "lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps."},
        {254, 1, 254, "Can't append 1 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 0 "
                      "lightmaps."},
        {3, 251, 254, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.present);
        LightmapSettings& settings = MakeSettings();
        settings.AppendLightmaps(Lightmaps(c.present).data(), c.present);
        // Capturing starts after the first append, so the text searched belongs to the second one.
        LogCapture log;
        settings.AppendLightmaps(Lightmaps(c.appended).data(), c.appended);
        EXPECT_EQ(size_t(c.expectedCount), settings.GetLightmaps().size());
        // The tables must grow with the list, also when an append is cut short.
        EXPECT_EQ(size_t(c.expectedCount), settings.GetTables().lightmapCount);
        if (c.message != nullptr)
            EXPECT_NE(std::string::npos, LogCapture::Text().find(c.message)) << LogCapture::Text();
        else
            EXPECT_EQ(std::string::npos, LogCapture::Text().find("Can't append")) << LogCapture::Text();
    }
}

TEST_F(LightmapSettingsTest, AdditiveMergeOffsetsIndicesAndDestroysTheNewcomer)
{
    LightmapSettings& open = MakeSettings();
    open.AppendLightmaps(Lightmaps(5).data(), 5);
    LightmapSettings& loaded = MakeSettings(false);
    loaded.AppendLightmaps(Lightmaps(2).data(), 2);
    LightmapTestRenderer& moved = MakeRenderer(3, 1);
    LightmapTestRenderer& reserved = MakeRenderer(0xFFFE, -1);
    // The merge destroys the loaded settings, so their ID is taken beforehand; afterwards the
    // reference may no longer be used, and a lookup by ID has to give null.
    const InstanceID loadedID = loaded.GetInstanceID();

    LoadedObjectQueue queue(kMemTempAlloc);
    queue.Add(loaded);
    queue.Add(moved);
    queue.Add(reserved);
    // This mode changes nothing, so the same queue can serve again for the additive load below.
    AfterSceneIntegration(queue, 2);
    EXPECT_NE(nullptr, Object::IDToPointer(loadedID, 0)) << "a load that replaces the scene merges nothing";
    EXPECT_EQ(3, moved.GetLightmapIndexInt(0));

    AfterSceneIntegration(queue, 1);
    // The newcomer's lightmaps go behind the 5 already open, so 3 becomes 8 and 1 becomes 6. The
    // values 0xFFFE and -1 name no lightmap and must not be shifted.
    EXPECT_EQ(8, moved.GetLightmapIndexInt(0));
    EXPECT_EQ(6, moved.GetLightmapIndexInt(1));
    EXPECT_EQ(0xFFFE, reserved.GetLightmapIndexInt(0));
    EXPECT_EQ(-1, reserved.GetLightmapIndexInt(1));
    EXPECT_EQ(7u, open.GetLightmaps().size());
    EXPECT_EQ(nullptr, Object::IDToPointer(loadedID, 0));
    // The open scene's settings stay current and now hold 5 + 2 lightmaps.
    EXPECT_EQ(&open, GetLightmapSettingsPtr());
}

TEST_F(LightmapSettingsTest, AdditiveSceneWithoutLightmapsKeepsIndicesAndIsStillDestroyed)
{
    LightmapSettings& open = MakeSettings();
    open.AppendLightmaps(Lightmaps(5).data(), 5);
    LightmapSettings& loaded = MakeSettings(false);
    LightmapTestRenderer& renderer = MakeRenderer(3, -1);
    const InstanceID loadedID = loaded.GetInstanceID();
    LoadedObjectQueue queue(kMemTempAlloc);
    queue.Add(loaded);
    queue.Add(renderer);
    AfterSceneIntegration(queue, 5);
    // The loaded settings bring no lightmaps, so the index is not shifted by the 5 that are open,
    // which would have made it 8.
    EXPECT_EQ(3, renderer.GetLightmapIndexInt(0));
    EXPECT_EQ(5u, open.GetLightmaps().size());
    // Even with nothing to merge, the second settings object must go, leaving one for the open
    // scenes.
    EXPECT_EQ(nullptr, Object::IDToPointer(loadedID, 0));
}

TEST_F(LightmapSettingsTest, OlderVersionsAndTheUpdateModeRule)
{
    struct Case
    {
        const char* name;
        int version, gisVersion;
        bool hasDynamicEnvironment, dynamicEnvironment;
        int lightmapsMode;
        uint32_t environmentMode;
        bool realtime;
    };
    // Stored realtime lightmaps are on in each case, so the false for version 1 comes from the
    // upgrade. In the last two cases a missing dynamic environment field gives environment mode 0,
    // and one stored as false gives mode 1.
    const Case cases[] = {
        {"current", 5, 2, false, true, 0, 0, true},
        {"version 3 takes lightmap mode 1", 3, 2, false, true, 1, 0, true},
        {"version 1 has no realtime lightmaps", 1, 2, false, true, 1, 0, false},
        {"GI settings 1 without the switch", 5, 1, false, true, 0, 0, true},
        {"GI settings 1, dynamic environment off", 5, 1, true, false, 0, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredLightmapSettings stored;
        stored.version = c.version;
        stored.giSettings.version = c.gisVersion;
        stored.giSettings.hasDynamicEnvironment = c.hasDynamicEnvironment;
        stored.giSettings.dynamicEnvironment = c.dynamicEnvironment;
        LightmapSettings& settings = MakeSettings(false);
        // Reading goes into settings that already hold their defaults.
        ReadChecked(stored, "LightmapSettings", settings);
        EXPECT_EQ(c.lightmapsMode, settings.GetLightmapsMode());
        EXPECT_EQ(c.environmentMode, settings.GetGISettings().m_EnvironmentLightingMode);
        EXPECT_EQ(c.realtime, settings.GetGISettings().m_EnableRealtimeLightmaps);
    }

    // Update mode 2 (realtime-GI updates off) turns realtime lightmaps off at the end of any pass.
    LightmapSettings& settings = MakeSettings(false);
    settings.SetGIUpdateMode(LightmapSettings::kGIUpdateModeOff);
    // Turned off beforehand to show that the pass switches baked lightmaps back on.
    settings.GetGISettings().m_EnableBakedLightmaps = false;
    // Writing is enough to apply the rule: the pass alters the settings being written, and their
    // update mode goes from off to 1.
    WriteFields(settings);
    EXPECT_EQ(1, settings.GetGIUpdateMode());
    EXPECT_TRUE(settings.GetGISettings().m_EnableBakedLightmaps);
    EXPECT_FALSE(settings.GetGISettings().m_EnableRealtimeLightmaps);
}
