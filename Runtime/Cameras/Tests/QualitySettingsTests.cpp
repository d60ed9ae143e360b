/*
 * Tests the manager that holds the list of quality levels and the index of the current one: its
 * defaults, the repair of bad values, the choice of level from a stored preference, and the
 * handing of values to the systems that use them. Those systems are replaced by callbacks that
 * write into one static record. The serialization tests check the layout and a round trip, then
 * write older layouts with small stand-alone structs and read them into the real manager.
 * Preference store, callbacks and manager slots are global, so tests put them back before the
 * objects behind them go away.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Serialization/Tests/CheckedTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/iOS/PlayerPrefs.h"

namespace
{
// Runs during static initialisation, before gtest starts a test, so the class is registered by the
// time SetUp produces one by its ID. The bool exists to give the lambda something to initialise.
const bool g_QualityClassInstalled = [] {
    RegisterCamerasClassInstallers();
    QualitySettings::InstallClassCallbacks();
    return true;
}();

class QualitySettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The preference store is passed by address and stays owned by this fixture. It is in
        // place before the manager is created, so loading code has a store to consult.
        PlayerPrefs::SetStore(&m_Store);
        m_Settings = static_cast<QualitySettings*>(Object::Produce(kQualitySettingsClassID, 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Settings, nullptr);
    }

    void TearDown() override
    {
        // Empty targets replace the recording ones so that later tests do not write into the
        // record. The store is detached last, before m_Store is destroyed along with the fixture.
        SetQualitySettingsTargets(QualitySettingsTargets());
        DestroySingleObject(m_Settings);
        PlayerPrefs::SetStore(nullptr);
    }

    // The path is meant not to exist, so a test starts without a stored quality preference.
    UserDefaults m_Store{"/nonexistent/zolva-quality-tests/UserDefaults"};
    QualitySettings* m_Settings = nullptr;
};

// What the applied values reached.
struct AppliedValues
{
    // -100 is a value that no test expects, so a callback that was not called shows up as a
    // failure instead of matching by chance.
    int anisotropicMode = -100;
    int textureLimit = -100;
    bool reload = false;
    float lodBias = -100.0f;
    int maximumLODLevel = -100;
    // A count and not a last value, because the screen tests care how often the call is made.
    int screenReapplied = 0;
};
// Static because the callbacks below capture nothing and need a fixed place to write to.
AppliedValues s_Applied;

QualitySettingsTargets RecordingTargets()
{
    // Asking for new targets also wipes the record, so values from an earlier test cannot satisfy
    // a later one.
    s_Applied = AppliedValues();
    QualitySettingsTargets targets;
    targets.setAnisotropicMode = [](int mode) { s_Applied.anisotropicMode = mode; };
    targets.setMasterTextureLimit = [](int limit, bool reload) {
        s_Applied.textureLimit = limit;
        s_Applied.reload = reload;
    };
    targets.setLODBias = [](float bias) { s_Applied.lodBias = bias; };
    targets.setMaximumLODLevel = [](int level) { s_Applied.maximumLODLevel = level; };
    targets.reapplyScreenResolution = [] { ++s_Applied.screenReapplied; };
    return targets;
}

void ExpectLevelsEqual(const QualitySetting& a, const QualitySetting& b)
{
    // Fields are compared one by one, so a field added to QualitySetting has to be added here too
    // or a difference in it goes unseen. Floats are compared exactly, which suits values that were
    // copied or stored but not recalculated.
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.pixelLightCount, b.pixelLightCount);
    EXPECT_EQ(a.shadows, b.shadows);
    EXPECT_EQ(a.shadowResolution, b.shadowResolution);
    EXPECT_EQ(a.shadowProjection, b.shadowProjection);
    EXPECT_EQ(a.shadowCascades, b.shadowCascades);
    EXPECT_EQ(a.shadowDistance, b.shadowDistance);
    EXPECT_EQ(a.shadowCascade2Split, b.shadowCascade2Split);
    EXPECT_EQ(a.shadowCascade4Split.x, b.shadowCascade4Split.x);
    EXPECT_EQ(a.shadowCascade4Split.y, b.shadowCascade4Split.y);
    EXPECT_EQ(a.shadowCascade4Split.z, b.shadowCascade4Split.z);
    EXPECT_EQ(a.blendWeights, b.blendWeights);
    EXPECT_EQ(a.textureQuality, b.textureQuality);
    EXPECT_EQ(a.anisotropicTextures, b.anisotropicTextures);
    EXPECT_EQ(a.antiAliasing, b.antiAliasing);
    EXPECT_EQ(a.vSyncCount, b.vSyncCount);
    EXPECT_EQ(a.softParticles, b.softParticles);
    EXPECT_EQ(a.softVegetation, b.softVegetation);
    EXPECT_EQ(a.realtimeReflectionProbes, b.realtimeReflectionProbes);
    EXPECT_EQ(a.billboardsFaceCameraPosition, b.billboardsFaceCameraPosition);
    EXPECT_EQ(a.lodBias, b.lodBias);
    EXPECT_EQ(a.maximumLODLevel, b.maximumLODLevel);
    EXPECT_EQ(a.particleRaycastBudget, b.particleRaycastBudget);
}
} // namespace

TEST_F(QualitySettingsTest, FactoryManagerIsEmptyAndDefaultsAreTheSixBuiltinLevels)
{
    EXPECT_EQ(m_Settings->GetLevelCount(), 0);
    EXPECT_EQ(m_Settings->GetStrippedMaximumLODLevel(), 0);
    EXPECT_EQ(Object::StringToClassID("QualitySettings"), kQualitySettingsClassID);
    EXPECT_EQ(Object::GetSuperClassID(kQualitySettingsClassID), kGlobalGameManagerClassID);

    // A newly produced manager has no levels; the built-in six appear with this call, with the
    // last one current.
    m_Settings->SetDefaults();
    ASSERT_EQ(m_Settings->GetLevelCount(), 6);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 5);
    const char* names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    const int pixelLights[] = {0, 0, 1, 2, 3, 4};
    const float distances[] = {15, 20, 20, 40, 70, 150};
    const int budgets[] = {4, 16, 64, 256, 1024, 4096};
    const float lodBiases[] = {0.3f, 0.4f, 0.7f, 1.0f, 1.5f, 2.0f};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(names[i]);
        const QualitySetting& level = m_Settings->GetLevel(i);
        EXPECT_EQ(level.name, names[i]);
        EXPECT_EQ(level.pixelLightCount, pixelLights[i]);
        EXPECT_EQ(level.shadowDistance, distances[i]);
        EXPECT_EQ(level.particleRaycastBudget, budgets[i]);
        EXPECT_EQ(level.lodBias, lodBiases[i]);
        EXPECT_EQ(level.shadowProjection, 1);
        // Exact comparison again: the literals are the floats nearest to 1/3, 1/15 and 7/15.
        EXPECT_EQ(level.shadowCascade2Split, 0.33333334f);
        EXPECT_EQ(level.shadowCascade4Split.x, 0.06666667f);
        EXPECT_EQ(level.shadowCascade4Split.z, 0.46666667f);
    }
    const QualitySetting& good = m_Settings->GetLevel(3);
    EXPECT_EQ(good.shadows, 2);
    EXPECT_EQ(good.shadowCascades, 2);
    EXPECT_EQ(good.vSyncCount, 1);
    EXPECT_TRUE(good.softVegetation);
    EXPECT_FALSE(good.softParticles);
    const QualitySetting& beautiful = m_Settings->GetLevel(4);
    EXPECT_EQ(beautiful.antiAliasing, 2);
    EXPECT_EQ(beautiful.blendWeights, 4);
    EXPECT_EQ(beautiful.anisotropicTextures, 2);
    EXPECT_EQ(m_Settings->GetLevel(0).textureQuality, 1);

    // A default-constructed level carries the values of the lowest built-in level and differs from
    // it in name only, so changing a member default also changes what a new level starts with.
    QualitySetting blank;
    blank.name = "Fastest";
    ExpectLevelsEqual(blank, m_Settings->GetLevel(0));
}

TEST_F(QualitySettingsTest, ConsistencyCheckRepairsEveryField)
{
    struct Row
    {
        const char* what;
        void (*set)(QualitySetting&);
        bool (*check)(const QualitySetting&);
    };
    // Values between two valid steps go down: cascades 3 become 2, anti-aliasing 6 becomes 4 and 1
    // becomes 0. Values outside the range go to its nearer end, such as vsync 3 to 2 or blend
    // weights 0 to 1. NaN has its own row because it fails every ordered comparison. The last two
    // rows pin down fields the check leaves alone, however odd the value.
    const Row rows[] = {
        {"cascades 3 -> 2", [](QualitySetting& l) { l.shadowCascades = 3; }, [](const QualitySetting& l) { return l.shadowCascades == 2; }},
        {"cascades 0 -> 1", [](QualitySetting& l) { l.shadowCascades = 0; }, [](const QualitySetting& l) { return l.shadowCascades == 1; }},
        {"cascades 9 -> 4", [](QualitySetting& l) { l.shadowCascades = 9; }, [](const QualitySetting& l) { return l.shadowCascades == 4; }},
        {"aa 1 -> 0", [](QualitySetting& l) { l.antiAliasing = 1; }, [](const QualitySetting& l) { return l.antiAliasing == 0; }},
        {"aa 3 -> 2", [](QualitySetting& l) { l.antiAliasing = 3; }, [](const QualitySetting& l) { return l.antiAliasing == 2; }},
        {"aa 6 -> 4", [](QualitySetting& l) { l.antiAliasing = 6; }, [](const QualitySetting& l) { return l.antiAliasing == 4; }},
        {"aa 16 -> 8", [](QualitySetting& l) { l.antiAliasing = 16; }, [](const QualitySetting& l) { return l.antiAliasing == 8; }},
        {"aa -4 -> 0", [](QualitySetting& l) { l.antiAliasing = -4; }, [](const QualitySetting& l) { return l.antiAliasing == 0; }},
        {"weights 3 -> 2", [](QualitySetting& l) { l.blendWeights = 3; }, [](const QualitySetting& l) { return l.blendWeights == 2; }},
        {"weights 0 -> 1", [](QualitySetting& l) { l.blendWeights = 0; }, [](const QualitySetting& l) { return l.blendWeights == 1; }},
        {"weights 8 -> 4", [](QualitySetting& l) { l.blendWeights = 8; }, [](const QualitySetting& l) { return l.blendWeights == 4; }},
        {"pixel lights -2 -> 0", [](QualitySetting& l) { l.pixelLightCount = -2; }, [](const QualitySetting& l) { return l.pixelLightCount == 0; }},
        {"shadows 5 -> 2", [](QualitySetting& l) { l.shadows = 5; }, [](const QualitySetting& l) { return l.shadows == 2; }},
        {"resolution 7 -> 3", [](QualitySetting& l) { l.shadowResolution = 7; }, [](const QualitySetting& l) { return l.shadowResolution == 3; }},
        {"projection -1 -> 0", [](QualitySetting& l) { l.shadowProjection = -1; }, [](const QualitySetting& l) { return l.shadowProjection == 0; }},
        {"distance -3 -> 0", [](QualitySetting& l) { l.shadowDistance = -3; }, [](const QualitySetting& l) { return l.shadowDistance == 0.0f; }},
        {"texture quality 12 -> 10", [](QualitySetting& l) { l.textureQuality = 12; }, [](const QualitySetting& l) { return l.textureQuality == 10; }},
        {"anisotropic 3 stays", [](QualitySetting& l) { l.anisotropicTextures = 3; }, [](const QualitySetting& l) { return l.anisotropicTextures == 3; }},
        {"anisotropic 4 -> 3", [](QualitySetting& l) { l.anisotropicTextures = 4; }, [](const QualitySetting& l) { return l.anisotropicTextures == 3; }},
        {"vsync 3 -> 2", [](QualitySetting& l) { l.vSyncCount = 3; }, [](const QualitySetting& l) { return l.vSyncCount == 2; }},
        {"lod bias NaN -> 0", [](QualitySetting& l) { l.lodBias = std::numeric_limits<float>::quiet_NaN(); }, [](const QualitySetting& l) { return l.lodBias == 0.0f; }},
        {"lod bias -1 -> 0", [](QualitySetting& l) { l.lodBias = -1.0f; }, [](const QualitySetting& l) { return l.lodBias == 0.0f; }},
        {"max lod 9 -> 7", [](QualitySetting& l) { l.maximumLODLevel = 9; }, [](const QualitySetting& l) { return l.maximumLODLevel == 7; }},
        {"budget untouched", [](QualitySetting& l) { l.particleRaycastBudget = -9; }, [](const QualitySetting& l) { return l.particleRaycastBudget == -9; }},
        {"splits untouched", [](QualitySetting& l) { l.shadowCascade2Split = 7.0f; }, [](const QualitySetting& l) { return l.shadowCascade2Split == 7.0f; }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Restores all levels, so a row sees its own change and nothing from the row before. Level
        // 2 is edited in place and then read back through the normal getter.
        m_Settings->SetDefaults();
        row.set(m_Settings->GetLevelsForEditing()[2]);
        m_Settings->CheckConsistency();
        EXPECT_TRUE(row.check(m_Settings->GetLevel(2)));
    }

    // The index is held within the list as well: with six levels 17 becomes 5 and -3 becomes 0.
    m_Settings->SetCurrentIndexForEditing(17);
    m_Settings->CheckConsistency();
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 5);
    m_Settings->SetCurrentIndexForEditing(-3);
    m_Settings->CheckConsistency();
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, EmptyListGetsTheGoodLevel)
{
    // No SetDefaults here, so the list is still empty and index 4 points at nothing. The check
    // adds a copy of built-in level 3 and the index falls to 0, the one valid position.
    m_Settings->SetCurrentIndexForEditing(4);
    m_Settings->CheckConsistency();
    ASSERT_EQ(m_Settings->GetLevelCount(), 1);
    ExpectLevelsEqual(m_Settings->GetLevel(0), GetBuiltinQualitySetting(3));
    EXPECT_EQ(m_Settings->GetLevel(0).name, "Good");
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, StoredPreferenceSelectsTheLevel)
{
    struct Row
    {
        // Tells a missing preference from a stored 0. In the third row nothing is stored, so the
        // level chosen by hand, 2, stays; a stored 0 would be a request for the first level.
        bool stored;
        int64_t value;
        int expected;
    };
    const Row rows[] = {{true, 9, 5}, {true, -1, 0}, {false, 0, 2}, {true, 3, 3}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.value);
        // A store per row, so a value saved for one row is not found by the next. Stored values
        // are brought into range: 9 selects level 5 and -1 selects level 0.
        UserDefaults store("/nonexistent/zolva-quality-tests/UserDefaults");
        if (row.stored)
            store.SetInteger("ZolvaGraphicsQuality", row.value);
        PlayerPrefs::SetStore(&store);
        m_Settings->SetDefaults();
        // Set before the load step, so that a stored value has something to override.
        m_Settings->SetCurrentIndexForEditing(2);
        m_Settings->AwakeAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(m_Settings->GetCurrentIndex(), row.expected);
        // Must happen before the local store goes out of scope at the end of the row.
        PlayerPrefs::SetStore(&m_Store);
    }
}

TEST_F(QualitySettingsTest, ApplySettingsHandsTheCurrentLevelToItsOwners)
{
    m_Settings->SetDefaults();
    // Targets have to be installed before the load step, because that step already applies the
    // current level.
    SetQualitySettingsTargets(RecordingTargets());
    m_Settings->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(s_Applied.anisotropicMode, 2);
    EXPECT_EQ(s_Applied.textureLimit, 0);
    EXPECT_TRUE(s_Applied.reload);
    EXPECT_EQ(s_Applied.lodBias, 2.0f);
    EXPECT_EQ(s_Applied.maximumLODLevel, 0);
    // Loading applies the level without reapplying the screen resolution.
    EXPECT_EQ(s_Applied.screenReapplied, 0);

    // While playing the stripped floor raises the maximum LOD level.
    ASSERT_TRUE(IsPlayMode());
    m_Settings->SetStrippedMaximumLODLevel(2);
    // The larger of the level's own value and the stripped floor is passed on. The level has 0 and
    // the floor is 2, so 2 arrives; once the level is raised to 4 the floor no longer matters and
    // 4 arrives.
    m_Settings->ApplySettings(-1, false);
    EXPECT_EQ(s_Applied.maximumLODLevel, 2);
    m_Settings->GetLevelsForEditing()[5].maximumLODLevel = 4;
    m_Settings->ApplySettings(-1, false);
    EXPECT_EQ(s_Applied.maximumLODLevel, 4);
}

TEST_F(QualitySettingsTest, ScreenIsReappliedOnlyWhenSamplesOrSyncChange)
{
    m_Settings->SetDefaults();
    SetQualitySettingsTargets(RecordingTargets());
    struct Row
    {
        // Index of the level that was current before, or -1 for none, in which case there is
        // nothing to compare with and no call is made. Level 2 differs in both values and still
        // leads to a single call; the same change with checkScreen off leads to none.
        int previous;
        bool checkScreen;
        int expectedCalls;
    };
    // Current is Fantastic (aa 2, vsync 1): Beautiful matches it, Good differs in aa, Simple in both.
    const Row rows[] = {{4, true, 0}, {3, true, 1}, {2, true, 1}, {2, false, 0}, {-1, true, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.previous);
        s_Applied.screenReapplied = 0;
        m_Settings->ApplySettings(row.previous, row.checkScreen);
        EXPECT_EQ(s_Applied.screenReapplied, row.expectedCalls);
    }
}

TEST_F(QualitySettingsTest, PlayerFrameRateFollowsTheCurrentLevelsVSyncCount)
{
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemManager, kCreateObjectDefault));
    ASSERT_NE(time, nullptr);
    // The function under test finds its managers through these global slots, not through
    // arguments.
    SetGameManagerAt(kGameManagerSlotTimeManager, time);
    m_Settings->SetDefaults();

    // No manager in its slot: not synchronised, the target frame rate rules.
    SyncTargetFrameRateWithVSync();
    EXPECT_EQ(time->GetTargetFrameRate(), 0);

    SetGameManagerAt(kGameManagerSlotQualitySettings, m_Settings);
    // Pairs of sync count and resulting frame rate: 60 divided by the count, so 1 gives 60 and 2
    // gives 30, while 0 means no synchronisation and leaves the rate at 0.
    const int rows[][2] = {{0, 0}, {1, 60}, {2, 30}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row[0]);
        // The rate follows the current level, so the edit has to go to that entry and not to a
        // fixed one.
        m_Settings->GetLevelsForEditing()[size_t(m_Settings->GetCurrentIndex())].vSyncCount = row[0];
        SyncTargetFrameRateWithVSync();
        EXPECT_EQ(time->GetTargetFrameRate(), row[1]);
    }
    // Both slots are emptied before the objects are destroyed, here and in TearDown, so neither is
    // left pointing at a dead manager.
    SetGameManagerAt(kGameManagerSlotQualitySettings, nullptr);
    SetGameManagerAt(kGameManagerSlotTimeManager, nullptr);
    DestroySingleObject(time);
}

TEST_F(QualitySettingsTest, ShadowDistanceSetterTouchesOnlyTheCurrentLevel)
{
    m_Settings->SetDefaults();
    m_Settings->SetCurrentIndexForEditing(3);
    // Negative distances are stored as 0. The neighbours keep their built-in 20 and 70, which
    // shows that the setter changes one entry and not the whole list.
    m_Settings->SetShadowDistance(-5.0f);
    EXPECT_EQ(m_Settings->GetShadowDistance(), 0.0f);
    EXPECT_EQ(m_Settings->GetLevel(2).shadowDistance, 20.0f);
    EXPECT_EQ(m_Settings->GetLevel(4).shadowDistance, 70.0f);
    m_Settings->SetShadowDistance(33.0f);
    EXPECT_EQ(m_Settings->GetLevel(3).shadowDistance, 33.0f);
}

TEST_F(QualitySettingsTest, TypeTreeCarriesVersionsAndMetaFlags)
{
    m_Settings->SetDefaults();
    TypeTree tree = BuildTree(*m_Settings, "QualitySettings");
    TypeTreeIterator root = tree.Root();
    EXPECT_EQ(root.GetNode()->m_Version, 5);
    // Walking the siblings checks the order as well as the names, and the null check after the
    // loop rules out a fourth field.
    const char* order[] = {"m_CurrentQuality", "m_QualitySettings", "m_StrippedMaximumLODLevel"};
    TypeTreeIterator child = root.FirstChild();
    for (const char* name : order)
    {
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(child.GetName(), name);
        child = child.NextSibling();
    }
    EXPECT_TRUE(child.IsNull());
    EXPECT_EQ(root.FindChildByPath("m_CurrentQuality").GetNode()->m_MetaFlag & 0x800u, 0x800u);
    EXPECT_EQ(root.FindChildByPath("m_StrippedMaximumLODLevel").GetNode()->m_MetaFlag & 0x800u, 0u);
    TypeTreeIterator list = root.FindChildByPath("m_QualitySettings");
    EXPECT_STREQ(list.GetTypeName(), "vector");
    // A vector appears in the tree as an Array node with a data child that describes one element.
    // The element has a version of its own, 2, independent of the manager's 5.
    TypeTreeIterator element = list.FindChildByPath("Array.data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.GetTypeName(), "QualitySetting");
    EXPECT_EQ(element.GetNode()->m_Version, 2);

    const char* fields[] = {"name", "pixelLightCount", "shadows", "shadowResolution",
                            "shadowProjection", "shadowCascades", "shadowDistance", "shadowCascade2Split",
                            "shadowCascade4Split", "blendWeights", "textureQuality", "anisotropicTextures",
                            "antiAliasing", "softParticles", "softVegetation", "realtimeReflectionProbes",
                            "billboardsFaceCameraPosition", "vSyncCount", "lodBias", "maximumLODLevel",
                            "particleRaycastBudget"};
    TypeTreeIterator field = element.FirstChild();
    for (const char* name : fields)
    {
        SCOPED_TRACE(name);
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(field.GetName(), name);
        // The mask 0x801 looks at two bits together. The listed fields carry 0x800, and
        // softVegetation alone also carries the lowest bit. Wrapping the name in std::string makes
        // this compare text and not pointers.
        uint32_t expected = std::string(name) == "softVegetation" ? 0x801u : 0x800u;
        EXPECT_EQ(field.GetNode()->m_MetaFlag & 0x801u, expected);
        field = field.NextSibling();
    }
    EXPECT_STREQ(element.FindChildByPath("shadowCascade4Split").GetTypeName(), "Vector3f");
    EXPECT_EQ(element.FindChildByPath("shadowCascade4Split").GetNode()->m_MetaFlag & 0x200000u, 0x200000u);
    EXPECT_STREQ(element.FindChildByPath("name").GetTypeName(), "string");
    EXPECT_STREQ(element.FindChildByPath("softParticles").GetTypeName(), "bool");
}

TEST_F(QualitySettingsTest, StreamRoundTripKeepsEveryLevel)
{
    m_Settings->SetDefaults();
    // Changes a string, an integer and a bool away from the built-in values, so the comparison
    // below cannot succeed merely because the copy holds defaults.
    m_Settings->GetLevelsForEditing()[1].name = "Custom";
    m_Settings->GetLevelsForEditing()[1].vSyncCount = 2;
    m_Settings->GetLevelsForEditing()[1].billboardsFaceCameraPosition = true;
    m_Settings->SetCurrentIndexForEditing(1);
    m_Settings->SetStrippedMaximumLODLevel(3);
    std::vector<uint8_t> bytes = WriteFields(*m_Settings);

    // The copy starts without levels, so whatever it holds afterwards came from the bytes.
    QualitySettings* copy = static_cast<QualitySettings*>(Object::Produce(kQualitySettingsClassID, 0, kMemManager, kCreateObjectDefault));
    // The tree describes the layout of the bytes, so it is built from the object that wrote them.
    TypeTree tree = BuildTree(*m_Settings, "QualitySettings");
    CheckedRead(tree, bytes, *copy);
    ASSERT_EQ(copy->GetLevelCount(), 6);
    for (int i = 0; i < 6; ++i)
        ExpectLevelsEqual(copy->GetLevel(i), m_Settings->GetLevel(i));
    EXPECT_EQ(copy->GetCurrentIndex(), 1);
    EXPECT_EQ(copy->GetStrippedMaximumLODLevel(), 3);
    // The fixture destroys m_Settings only; this second manager belongs to the test.
    DestroySingleObject(copy);
}

namespace
{
// Stored layouts of older versions, written by the test as those versions wrote them.
struct LevelV1
{
    std::string name;
    int32_t pixelLightCount = 6;
    int32_t shadows = 1;
    // This layout stores vertical sync as a yes or no, where the current one has a count.
    bool syncToVBL = true;
    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "name");
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(shadows, "shadows");
        transfer.Transfer(syncToVBL, "syncToVBL");
        // Pads the stream after the one-byte bool, so that the next level starts on an aligned
        // position.
        transfer.Align();
    }
};

struct ManagerV5WithLevelsV1
{
    // Versions belong to a type, not to the whole stream: the manager part is at 5 here while the
    // levels inside it are at 1, so the upgrade of levels is tested apart from that of the
    // manager.
    int32_t current = 1;
    std::vector<LevelV1> levels;
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(5);
        transfer.Transfer(current, "m_CurrentQuality");
        transfer.Transfer(levels, "m_QualitySettings");
    }
};

struct ManagerV4
{
    // This layout keeps a default level per platform. Mobile is given a value the other three do
    // not have, so the test can tell which one was picked.
    int32_t standalone = 4, web = 4, mobile = 1, editor = 5;
    std::vector<QualitySetting> levels;
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(web, "m_DefaultWebPlayerQuality");
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        transfer.Transfer(editor, "m_EditorQuality");
        transfer.Transfer(levels, "m_QualitySettings");
    }
};

// Six separately named levels; only a few fields per level, as an old layout stored fewer.
struct LevelV2
{
    int32_t pixelLightCount = 0;
    float shadowDistance = 0;
    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(shadowDistance, "shadowDistance");
    }
};

struct ManagerSixFields
{
    // Not stored as a field; it only feeds SetVersion, which lets one struct write both version 3
    // and version 2.
    int version = 3;
    int32_t mobile = 4;
    LevelV2 levels[6];
    static const char* GetTypeString() { return "QualitySettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(mobile, "m_DefaultMobileQuality");
        const char* names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
        // Each level is a field of its own under its name, not an element of a list, so these
        // strings are what the reader has to look up.
        for (int i = 0; i < 6; ++i)
            transfer.Transfer(levels[i], names[i]);
    }
};

template<class Old>
void ReadOld(Old& old, QualitySettings& settings)
{
    // Tree and bytes come from the same old object and therefore agree with each other. The root
    // carries the current type name, and the reader sees nothing but the old layout.
    TypeTree tree = BuildTree(old, "QualitySettings");
    std::vector<uint8_t> bytes = WriteFields(old);
    CheckedRead(tree, bytes, settings);
}
} // namespace

TEST_F(QualitySettingsTest, LevelOfVersionOneTakesVSyncFromSyncToVBL)
{
    ManagerV5WithLevelsV1 old;
    old.levels.resize(2);
    old.levels[0].name = "On";
    old.levels[1].name = "Off";
    old.levels[1].syncToVBL = false;
    ReadOld(old, *m_Settings);
    ASSERT_EQ(m_Settings->GetLevelCount(), 2);
    EXPECT_EQ(m_Settings->GetLevel(0).name, "On");
    EXPECT_EQ(m_Settings->GetLevel(0).vSyncCount, 1);
    EXPECT_EQ(m_Settings->GetLevel(1).vSyncCount, 0);
    // 6 is more than the built-in levels use, whose highest count is 4, so it must have come from
    // the stream.
    EXPECT_EQ(m_Settings->GetLevel(0).pixelLightCount, 6);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 1);
}

TEST_F(QualitySettingsTest, VersionFourTakesTheMobileLevelAndRenamesSixLevels)
{
    ManagerV4 old;
    for (int i = 0; i < 6; ++i)
    {
        old.levels.push_back(GetBuiltinQualitySetting(i));
        // Names that match no built-in level make the renaming visible. With exactly six levels
        // the stored names are replaced by the built-in ones, while the other values are kept.
        old.levels.back().name = "level " + std::to_string(i);
    }
    old.levels[2].shadowProjection = 1;
    ReadOld(old, *m_Settings);
    ASSERT_EQ(m_Settings->GetLevelCount(), 6);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m_Settings->GetLevel(i).name, GetBuiltinQualityLevelName(i));
    EXPECT_EQ(m_Settings->GetLevel(2).shadowProjection, 1);

    // Any other count keeps the stored names.
    ManagerV4 five;
    five.levels.resize(5);
    five.levels[0].name = "mine";
    ReadOld(five, *m_Settings);
    ASSERT_EQ(m_Settings->GetLevelCount(), 5);
    EXPECT_EQ(m_Settings->GetLevel(0).name, "mine");
}

TEST_F(QualitySettingsTest, SixSeparateLevelsBecomeTheList)
{
    for (int version : {3, 2})
    {
        SCOPED_TRACE(version);
        ManagerSixFields old;
        old.version = version;
        for (int i = 0; i < 6; ++i)
        {
            // Counts from 10 to 15 and distances from 100 to 105 occur in none of the built-in
            // levels, so they prove that the stored values won and that the six fields were put
            // into the list in the right order.
            old.levels[i].pixelLightCount = 10 + i;
            old.levels[i].shadowDistance = 100.0f + float(i);
        }
        ReadOld(old, *m_Settings);
        ASSERT_EQ(m_Settings->GetLevelCount(), 6);
        // The struct's mobile default, which becomes the current index.
        EXPECT_EQ(m_Settings->GetCurrentIndex(), 4);
        for (int i = 0; i < 6; ++i)
        {
            const QualitySetting& level = m_Settings->GetLevel(i);
            QualitySetting builtin = GetBuiltinQualitySetting(i);
            EXPECT_EQ(level.name, builtin.name);
            EXPECT_EQ(level.pixelLightCount, 10 + i);
            EXPECT_EQ(level.shadowDistance, 100.0f + float(i));
            // Fields the old layout lacked start from the built-in values of the level's name.
            EXPECT_EQ(level.particleRaycastBudget, builtin.particleRaycastBudget);
            EXPECT_EQ(level.lodBias, builtin.lodBias);
            // The two versions part here: data of version 2 ends up with projection 0, while
            // version 3 keeps the built-in 1.
            EXPECT_EQ(level.shadowProjection, version == 2 ? 0 : 1);
        }
    }
}
