/*
 * Checks how the manager picks LODs for a camera. Groups are added at the origin with a world size
 * of 2, and their switch distances are that size divided by each LOD's height. Selection compares
 * these with the camera's distance, scaled by its field of view, and yields a bit mask of visible
 * LODs plus a fade. Some tests drive UpdateCamera with a mask and fade carried in the fixture,
 * while others use the states the manager keeps per camera, which depend on a clock that the tests
 * step by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/Meshes/LOD/LODGroup.h"
#include "Runtime/Meshes/LOD/LODGroupManager.h"

namespace
{
struct LevelSpec
{
    float height;
    float width;
};

// Real time as the tests step it.
double s_LODTestNow = 100.0;
// The manager takes a plain function as its clock, so the time has to live in a file-level
// variable.
double LODTestClock()
{
    return s_LODTestNow;
}

// Distinct camera identities; the manager compares them and never reads through them.
const Camera* CameraAt(int n)
{
    // Four addresses, so n must be from 0 to 3.
    static char storage[4];
    return reinterpret_cast<const Camera*>(&storage[n]);
}

// The camera sits on the z axis, so its distance to a group at the origin is |z|. At 60 degrees
// that distance is multiplied by 2 tan 30 = 1.1547 before it meets the switch distances.
LODCameraParameters PerspectiveAt(float z, float fieldOfView = 60.0f)
{
    LODCameraParameters parameters;
    parameters.position = Vector3f(0.0f, 0.0f, z);
    parameters.fieldOfView = fieldOfView;
    return parameters;
}

// A manager of its own with groups that are not attached to game objects, so selection is
// tested without the component's registration.
class LODGroupManagerTest : public testing::Test
{
protected:
    // Time starts at 100 again for each test, so steps made by an earlier one do not carry over.
    void SetUp() override
    {
        s_LODTestNow = 100.0;
        LODGroupManager::SetRealtimeClock(&LODTestClock);
    }

    // Runs before the fixture's members are destroyed, so the groups go away while m_Manager still
    // exists.
    void TearDown() override
    {
        LODGroupManager::SetRealtimeClock(nullptr);
        for (LODGroup* group : m_Groups)
            DestroySingleObject(group);
    }

    // Remembers the group for TearDown, which destroys it; tests must not destroy it themselves.
    LODGroup& MakeGroup(const std::vector<LevelSpec>& levels, int fadeMode = kLODFadeModeNone, bool animate = false)
    {
        auto* group = static_cast<LODGroup*>(Object::Produce(kLODGroupClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Groups.push_back(group);
        std::vector<LOD> lods;
        for (const LevelSpec& level : levels)
        {
            LOD lod;
            lod.screenRelativeHeight = level.height;
            lod.fadeTransitionWidth = level.width;
            lods.push_back(lod);
        }
        group->SetLODs(lods);
        group->SetFadeMode(fadeMode);
        group->SetAnimateCrossFading(animate);
        return *group;
    }

    // The group gets its LODs and fade settings before it is added, because the record is filled
    // from them. The returned index goes back into the group so that both sides agree. Slot 0 is
    // reserved, so the first group gets slot 1.
    int AddGroup(const std::vector<LevelSpec>& levels, int fadeMode = kLODFadeModeNone, bool animate = false,
                 float worldSize = 2.0f)
    {
        LODGroup& group = MakeGroup(levels, fadeMode, animate);
        const int index = m_Manager.AddLODGroup(group, Vector3f(0.0f, 0.0f, 0.0f), worldSize);
        group.SetLODGroupIndex(index);
        return index;
    }

    // One selection of slot 1 for the camera parameters, continuing from mask and fade.
    void Select(const LODCameraParameters& parameters, float deltaTime)
    {
        // There is room for slot 0 and one group, so a test that uses Select must not add a second
        // group to the manager.
        uint8_t masks[2] = {0, m_Mask};
        float fades[2] = {0.0f, m_Fade};
        m_Manager.UpdateCamera(parameters, masks, fades, deltaTime);
        m_Mask = masks[1];
        m_Fade = fades[1];
    }

    LODGroupManager m_Manager{kMemRenderer};
    std::vector<LODGroup*> m_Groups;
    // 0 means nothing was selected before. An animated group then settles on its LOD at once, with
    // no fade.
    uint8_t m_Mask = 0;
    float m_Fade = 0.0f;
};

TEST_F(LODGroupManagerTest, SwitchDistancesAndBandWidthsComeFromWorldSizeAndHeights)
{
    // The distances are 2 / 0.5 = 4 and 2 / 0.1 = 20, and the limit is stored squared as 400. The
    // first LOD's fade band runs from 3.2 to 4, hence the width of 0.8.
    const int index = AddGroup({{0.5f, 0.25f}, {0.1f, 0.0f}}, kLODFadeModeCrossFade);
    const LODGroupData& data = m_Manager.GetLODGroupData(index);
    EXPECT_EQ(2, data.lodCount);
    EXPECT_FLOAT_EQ(4.0f, data.switchDistance[0]);
    EXPECT_FLOAT_EQ(20.0f, data.switchDistance[1]);
    EXPECT_FLOAT_EQ(400.0f, data.maxDistanceSqr);
    EXPECT_EQ(kLODFadeBand, GetLODFadeKind(data.fadeParameter[0]));
    EXPECT_NEAR(0.8f, data.fadeParameter[0], 1e-5f);
    EXPECT_EQ(kLODFadeNone, GetLODFadeKind(data.fadeParameter[1])) << "a width of 0 fades nothing";

    // LOD 0 up to 4 / (2 tan 30 deg) = 3.4641, cross-fading with LOD 1 from 3.2 / 1.1547 = 2.7713.
    struct Row
    {
        float distance;
        uint8_t mask;
        float fade;
    } rows[] = {
        {2.7f, 0x1, 0.0f},
        {3.0f, 0x3, (4.0f - 3.0f * 2.0f * std::tan(kPI / 6.0f)) / 0.8f},
        {3.4f, 0x3, (4.0f - 3.4f * 2.0f * std::tan(kPI / 6.0f)) / 0.8f},
        {3.47f, 0x2, 0.0f},
        {17.4f, 0x4, 0.0f},
    };
    for (const Row& row : rows)
    {
        // Each row starts as a first selection, so no row depends on the one before it.
        m_Mask = 0;
        Select(PerspectiveAt(row.distance), 0.0f);
        EXPECT_EQ(row.mask, m_Mask) << row.distance;
        EXPECT_NEAR(row.fade, m_Fade, 1e-4f) << row.distance;
    }
    // 2.7714 x 1.1547 is just above 3.2, so the fade is about 0.9998. The mask still holds 0x4
    // from the last row, which shows that a band follows the distance and not the earlier
    // selection.
    Select(PerspectiveAt(2.7714f), 0.0f);
    EXPECT_EQ(0x3, m_Mask);
    EXPECT_GT(m_Fade, 0.999f) << "the band starts with the finer LOD at full weight";
}

// Twice the orthographic size takes the place of the scaled distance. Sizes 1.5, 2.5 and 11 give
// 3, 5 and 22, which fall before 4, between 4 and 20, and past 20.
TEST_F(LODGroupManagerTest, OrthographicCamerasMeasureBySizeNotDistance)
{
    AddGroup({{0.5f, 0.0f}, {0.1f, 0.0f}});
    LODCameraParameters orthographic;
    orthographic.orthographic = true;
    for (float z : {1.0f, 1000.0f})
    {
        orthographic.position = Vector3f(0.0f, 0.0f, z);
        orthographic.orthographicSize = 1.5f;
        Select(orthographic, 0.0f);
        EXPECT_EQ(0x1, m_Mask) << "2 x 1.5 is below 4 wherever the camera stands";
        orthographic.orthographicSize = 2.5f;
        Select(orthographic, 0.0f);
        EXPECT_EQ(0x2, m_Mask);
        orthographic.orthographicSize = 11.0f;
        Select(orthographic, 0.0f);
        EXPECT_EQ(0x4, m_Mask) << "past the last LOD";
    }
    Select(PerspectiveAt(1000.0f), 0.0f);
    EXPECT_EQ(0x4, m_Mask) << "a perspective camera far away is past the last LOD";
}

TEST_F(LODGroupManagerTest, LimitsThatShowNothing)
{
    AddGroup({{0.5f, 0.0f}, {0.1f, 0.0f}});
    m_Manager.SetMaximumLODLevel(2);
    Select(PerspectiveAt(1.0f), 0.0f);
    // The bit after the last LOD, here 0x4, marks a camera beyond the group. It is still reported
    // at 1000 even though the maximum level hides both LODs.
    EXPECT_EQ(0, m_Mask) << "a maximum LOD level at the LOD count leaves nothing to show";
    Select(PerspectiveAt(1000.0f), 0.0f);
    EXPECT_EQ(0x4, m_Mask);

    m_Manager.SetMaximumLODLevel(0);
    // The check covers the two LOD bits and leaves the beyond bit open. Distance 0 is included
    // because a zero bias could otherwise still let the nearest LOD through there.
    m_Manager.SetLODBias(0.0f);
    for (float z : {0.0f, 1.0f, 1000.0f})
    {
        Select(PerspectiveAt(z), 0.0f);
        EXPECT_EQ(0, m_Mask & 0x3) << "bias 0 shows no LOD at " << z;
    }
}

// Dividing the world size by a height of 0 gives an unbounded switch distance. Even 1e18 squared
// is about 1e36 and stays within the range of a float.
TEST_F(LODGroupManagerTest, AHeightOfZeroNeverPassesTheLastLOD)
{
    AddGroup({{0.0f, 0.0f}});
    for (float z : {1.0f, 1e6f, 1e18f})
    {
        Select(PerspectiveAt(z), 0.0f);
        EXPECT_EQ(0x1, m_Mask) << z;
    }
}

TEST_F(LODGroupManagerTest, PercentageLODsReportProgressThroughTheirRange)
{
    AddGroup({{0.5f, 0.0f}, {0.1f, 0.0f}}, kLODFadeModePercentageFade);
    // Dividing a camera position by this factor cancels the field of view, so 3 / normalise is a
    // scaled distance of exactly 3, halfway from 2 to 4.
    const float normalise = 2.0f * std::tan(kPI / 6.0f);
    // LOD 0 spans normalised distances 2 (the world size) to 4.
    Select(PerspectiveAt(3.0f / normalise), 0.0f);
    EXPECT_EQ(0x1, m_Mask);
    EXPECT_NEAR(0.5f, m_Fade, 1e-5f);
    Select(PerspectiveAt(10.0f / normalise), 0.0f);
    EXPECT_EQ(0x2, m_Mask) << "the last LOD does not fade in percentage mode";
    EXPECT_EQ(0.0f, m_Fade);
}

// A fade takes 0.5 s, so a step of 0.125 s moves it by 0.25. The selection that starts the fade
// reports 1 without advancing it; the next three give 0.75, 0.5 and 0.25, and the fourth settles.
// These values are exact in binary, which allows comparing them with EXPECT_EQ.
TEST_F(LODGroupManagerTest, AnimatedCrossFadesRunOverHalfASecondOfGameTime)
{
    AddGroup({{0.5f, 0.0f}, {0.1f, 0.0f}}, kLODFadeModeCrossFade, true);
    Select(PerspectiveAt(1.0f), 0.125f);
    ASSERT_EQ(0x1, m_Mask);

    const LODCameraParameters lod1 = PerspectiveAt(10.0f);
    Select(lod1, 0.125f);
    EXPECT_EQ(0x3, m_Mask);
    EXPECT_EQ(1.0f, m_Fade);
    for (float expected : {0.75f, 0.5f, 0.25f})
    {
        Select(lod1, 0.125f);
        EXPECT_EQ(0x3, m_Mask);
        EXPECT_EQ(expected, m_Fade);
    }
    Select(lod1, 0.125f);
    EXPECT_EQ(0x2, m_Mask) << "settled after 0.5 s";
    EXPECT_EQ(0.0f, m_Fade);

    // Time scale 0: no fade at all.
    Select(PerspectiveAt(1.0f), 0.0f);
    EXPECT_EQ(0x1, m_Mask);
    EXPECT_EQ(0.0f, m_Fade);
}

TEST_F(LODGroupManagerTest, AnAnimatedFadeReversesFromWhereItIs)
{
    AddGroup({{0.5f, 0.0f}, {0.1f, 0.0f}}, kLODFadeModeCrossFade, true);
    Select(PerspectiveAt(1.0f), 0.125f);
    // The first of the three selections starts the fade at 1 and the other two bring it to 0.5.
    for (int i = 0; i < 3; ++i)
        Select(PerspectiveAt(10.0f), 0.125f);
    ASSERT_EQ(0x3, m_Mask);
    ASSERT_EQ(0.5f, m_Fade);
    // Turning back advances the running fade from 0.5 to 0.75 and does not restart it. One more
    // step reaches 1, where the mask settles on LOD 0 and the fade returns to 0.
    Select(PerspectiveAt(1.0f), 0.125f);
    EXPECT_EQ(0x3, m_Mask);
    EXPECT_EQ(0.75f, m_Fade);
    Select(PerspectiveAt(1.0f), 0.125f);
    EXPECT_EQ(0x1, m_Mask);
    EXPECT_EQ(0.0f, m_Fade);
}

TEST_F(LODGroupManagerTest, AnAnimatedLastLODFadesIntoTheBeyondBitAndBack)
{
    AddGroup({{0.5f, 0.0f}, {0.1f, 0.0f}}, kLODFadeModeCrossFade, true);
    // Starts as if LOD 1 had already been selected and settled.
    m_Mask = 0x2;
    const LODCameraParameters far = PerspectiveAt(1000.0f);
    // The beyond bit 0x4 acts as the coarser partner of LOD 1, giving 0x2 | 0x4 = 0x6. Steps of
    // 0.25 s move the fade by 0.5.
    Select(far, 0.25f);
    EXPECT_EQ(0x6, m_Mask);
    EXPECT_EQ(1.0f, m_Fade);
    Select(far, 0.25f);
    EXPECT_EQ(0x6, m_Mask);
    EXPECT_NEAR(0.5f, m_Fade, 1e-5f);
    Select(far, 0.25f);
    EXPECT_EQ(0x4, m_Mask);

    const LODCameraParameters back = PerspectiveAt(10.0f);
    // The fade belongs to the finer of the two bits, so coming back it starts at 0 and rises: 0,
    // 0.5, then settled on 0x2.
    Select(back, 0.25f);
    EXPECT_EQ(0x6, m_Mask);
    EXPECT_EQ(0.0f, m_Fade);
    Select(back, 0.25f);
    EXPECT_NEAR(0.5f, m_Fade, 1e-5f);
    Select(back, 0.25f);
    EXPECT_EQ(0x2, m_Mask);
}

// The beyond bit of eight LODs would be bit 8, which an 8-bit mask cannot hold. With no partner to
// fade into, the mask drops straight from 0x80 to 0.
TEST_F(LODGroupManagerTest, EightLODsSwitchOffWithoutAFadeOut)
{
    std::vector<LevelSpec> levels;
    for (int i = 0; i < 8; ++i)
        levels.push_back({0.8f / float(i + 1), 0.0f});
    AddGroup(levels, kLODFadeModeCrossFade, true);
    m_Mask = 0x80;
    Select(PerspectiveAt(1e4f), 0.1f);
    EXPECT_EQ(0, m_Mask);
    EXPECT_EQ(0.0f, m_Fade);
}

TEST_F(LODGroupManagerTest, TheRecordTakesAtMostEightLODs)
{
    std::vector<LevelSpec> levels;
    // Heights fall from 0.9 to 0.1, so the ninth is a valid level and is left out purely because
    // of the limit.
    for (int i = 0; i < 9; ++i)
        levels.push_back({0.9f / float(i + 1), 0.0f});
    const int index = AddGroup(levels);
    EXPECT_EQ(8, m_Manager.GetLODGroupData(index).lodCount);
}

// Stored selections are reused for a millisecond. A new camera state must not be taken for a fresh
// one when the clock itself reads 0 or 0.0005, as its mask would then still be 0.
TEST_F(LODGroupManagerTest, ACameraIsSelectedOnItsFirstRequestWhateverTheClockReads)
{
    const int slot = AddGroup({{0.5f, 0.0f}, {0.1f, 0.0f}});
    m_Manager.SetWorldReferencePoint(slot, Vector3f(0.0f, 0.0f, 10.0f));
    for (const double now : {0.0, 0.0005, 100.0})
    {
        s_LODTestNow = now;
        // Dropping the state makes each pass a first request again.
        m_Manager.RemoveCamera(CameraAt(0));
        EXPECT_EQ(0x1, m_Manager.GetCameraLODData(PerspectiveAt(9.0f), CameraAt(0), 0.1f).masks[slot]) << now;
    }
}

// Removal fills the hole with the last slot, so slot 3 becomes slot 1. The arrays of every camera
// have to move in the same way, or the moved group would take over the selection of the removed
// one. Two cameras with different selections show that each state is handled.
TEST_F(LODGroupManagerTest, RemovingASlotMovesTheLastGroupWithItsSelectionForEveryCamera)
{
    AddGroup({{0.5f, 0.0f}});
    AddGroup({{0.5f, 0.0f}, {0.1f, 0.0f}});
    const int third = AddGroup({{0.5f, 0.0f}, {0.1f, 0.0f}}, kLODFadeModeCrossFade, true);
    ASSERT_EQ(3, third);
    // The vector has no entry for the reserved slot, so index 2 is the group in slot 3.
    LODGroup& moved = *m_Groups[2];
    m_Manager.SetWorldReferencePoint(third, Vector3f(0.0f, 0.0f, 10.0f));

    // Camera 0 starts at the third group and moves away: its fade into LOD 1 starts.
    m_Manager.GetCameraLODData(PerspectiveAt(10.0f), CameraAt(0), 0.1f);
    m_Manager.GetCameraLODData(PerspectiveAt(10.0f), CameraAt(1), 0.1f);
    // 10 ms is past the reuse window, so the next requests select anew.
    s_LODTestNow += 0.01;
    const LODDataArray before0 = m_Manager.GetCameraLODData(PerspectiveAt(0.0f), CameraAt(0), 0.1f);
    // Mask and fade are copied into locals before the removal, so the later comparison does not
    // depend on arrays that the manager rearranges.
    const uint8_t mask0 = before0.masks[3];
    const float fade0 = before0.fades[3];
    const uint8_t mask1 = m_Manager.GetCameraLODData(PerspectiveAt(10.0f), CameraAt(1), 0.1f).masks[3];
    ASSERT_EQ(0x3, mask0);

    m_Manager.RemoveLODGroup(1);
    EXPECT_EQ(1, moved.GetLODGroupIndex());
    EXPECT_EQ(&moved, m_Manager.GetLODGroupData(1).owner);
    EXPECT_EQ(3u, m_Manager.GetLODGroupSlotCount());
    // 0.1 ms is inside the reuse window, so the requests return the moved values without advancing
    // the fade.
    s_LODTestNow += 0.0001;
    const LODDataArray after0 = m_Manager.GetCameraLODData(PerspectiveAt(0.0f), CameraAt(0), 0.1f);
    const LODDataArray after1 = m_Manager.GetCameraLODData(PerspectiveAt(10.0f), CameraAt(1), 0.1f);
    EXPECT_EQ(3u, after0.count);
    EXPECT_EQ(mask0, after0.masks[1]);
    EXPECT_EQ(fade0, after0.fades[1]);
    EXPECT_EQ(mask1, after1.masks[1]);
}

TEST_F(LODGroupManagerTest, ASecondRequestWithinAMillisecondReturnsTheSameSelection)
{
    AddGroup({{0.5f, 0.0f}, {0.1f, 0.0f}});
    EXPECT_EQ(0x1, m_Manager.GetCameraLODData(PerspectiveAt(1.0f), CameraAt(0), 0.0f).masks[1]);
    // Half a millisecond after the first selection the new position is ignored. The following step
    // makes it 1.5 ms, and LOD 1 is selected.
    s_LODTestNow += 0.0005;
    EXPECT_EQ(0x1, m_Manager.GetCameraLODData(PerspectiveAt(10.0f), CameraAt(0), 0.0f).masks[1]);
    s_LODTestNow += 0.001;
    EXPECT_EQ(0x2, m_Manager.GetCameraLODData(PerspectiveAt(10.0f), CameraAt(0), 0.0f).masks[1]);
    EXPECT_EQ(1u, m_Manager.GetCameraStateCount());
}

TEST_F(LODGroupManagerTest, CameraStatesGoStaleAfterHalfASecondWithoutUpdates)
{
    AddGroup({{0.5f, 0.0f}});
    m_Manager.GetCameraLODData(PerspectiveAt(1.0f), CameraAt(0), 0.0f);
    m_Manager.GetCameraLODData(PerspectiveAt(1.0f), CameraAt(1), 0.0f);
    // 0.4 s is below the limit of 0.5 s, so both states survive. Camera 1 is refreshed here and
    // again later, while camera 0 is left to age to 0.6 s.
    s_LODTestNow += 0.4;
    m_Manager.GetCameraLODData(PerspectiveAt(1.0f), CameraAt(1), 0.0f);
    m_Manager.RemoveStaleCameras();
    EXPECT_EQ(2u, m_Manager.GetCameraStateCount());
    s_LODTestNow += 0.2;
    m_Manager.GetCameraLODData(PerspectiveAt(1.0f), CameraAt(1), 0.0f);
    m_Manager.RemoveStaleCameras();
    EXPECT_EQ(1u, m_Manager.GetCameraStateCount()) << "camera 0 went 0.6 s without an update";

    m_Manager.RemoveCamera(CameraAt(1));
    EXPECT_EQ(0u, m_Manager.GetCameraStateCount());
}

TEST_F(LODGroupManagerTest, NewSlotsAndClearKeepEveryCameraStateInStep)
{
    // The camera state is created while only slot 0 exists, so adding the group has to lengthen
    // its arrays as well.
    m_Manager.GetCameraLODData(PerspectiveAt(1.0f), CameraAt(0), 0.0f);
    const int index = AddGroup({{0.5f, 0.0f}});
    // At a distance of 1000 normal selection would give the beyond bit 0x2, so a result of 0x1 can
    // come only from the forced mask.
    m_Manager.SetForcedLODMask(index, 0x1);
    s_LODTestNow += 0.01;
    LODDataArray data = m_Manager.GetCameraLODData(PerspectiveAt(1000.0f), CameraAt(0), 0.0f);
    ASSERT_EQ(2u, data.count);
    EXPECT_EQ(0x1, data.masks[1]) << "a forced mask skips selection";
    // Slot 0 survives a clear. The clock has not moved since the last request, yet the count must
    // already be 1.
    m_Manager.Clear();
    EXPECT_EQ(1u, m_Manager.GetLODGroupSlotCount());
    data = m_Manager.GetCameraLODData(PerspectiveAt(1.0f), CameraAt(0), 0.0f);
    EXPECT_EQ(1u, data.count);
    EXPECT_EQ(0, data.masks[0]);
}

TEST(LODSystems, TheGlobalManagerIsSystemZero)
{
    ASSERT_NE(nullptr, GetLODGroupManagerPtr());
    EXPECT_EQ(0, GetLODGroupManager().GetSystemIndex());
    dynamic_array<LODGroupManager*> systems;
    CollectLODSystems(nullptr, systems, 0);
    ASSERT_FALSE(systems.empty());
    EXPECT_EQ(&GetLODGroupManager(), systems[0]);
    LODGroupManager terrainLike(kMemRenderer);
    // Expects the first index after the global manager's, so no other extra manager may be holding
    // it at this point.
    EXPECT_EQ(1, terrainLike.GetSystemIndex());
}
} // namespace
