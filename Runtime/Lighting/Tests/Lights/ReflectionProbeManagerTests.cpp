/*
 * Checks which reflection probes the manager picks for an object and how it keeps its probe
 * arrays. Probes are created as components, RebuildProbeData copies their settings into the
 * arrays, and FindProbesForObject then fills two entries and a weight. The manager is shared
 * state, so tests that alter the default reflection or install a terrain module put it back
 * themselves. The remaining tests cover the texture a probe offers in each mode and the lookup for
 * an object anchored to a terrain.
 */
#include "Runtime/Lighting/Tests/Lights/LightTestSupport.h"

#include <cmath>
#include <limits>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/RealtimeGI/Tests/FakeTerrain.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

namespace
{
struct ProbeSpec
{
    // Also serves as the probe's identity in EntrySource, so probes in one table row need
    // different positions.
    Vector3f position;
    Vector3f boxSize;
    int importance;
    bool boxProjection;
};

class ReflectionProbeManagerTest : public LightTest
{
protected:
    ReflectionProbe& MakeProbe(const ProbeSpec& spec)
    {
        auto& probe = MakeComponent<ReflectionProbe>(ReflectionProbe::kClassID, spec.position);
        probe.SetBoxSize(spec.boxSize);
        probe.SetImportance(spec.importance);
        probe.SetBoxProjection(spec.boxProjection);
        return probe;
    }

    ReflectionProbes& Manager()
    {
        ReflectionProbes* manager = GetReflectionProbeManager();
        EXPECT_NE(nullptr, manager);
        return *manager;
    }
};

const float kInfinity = std::numeric_limits<float>::infinity();

// The probe an entry came from, by position; -1 for the default reflection.
int EntrySource(const ReflectionProbeEntry& entry, const std::vector<ProbeSpec>& probes)
{
    // Tested before the positions, because the default reflection is recognised by its infinite
    // box and not by where it lies.
    if (entry.boxExtent.x == kInfinity)
        return -1;
    for (size_t i = 0; i < probes.size(); ++i)
    {
        if (entry.position == probes[i].position)
            return int(i);
    }
    // Matches neither a probe nor the default, so the comparison in the table test fails for an
    // entry of unknown origin.
    return -2;
}
} // namespace

TEST_F(ReflectionProbeManagerTest, ProbeSelectionTable)
{
    // Box sizes are full edge lengths, whereas an AABB takes half extents: a probe of size 10 at
    // the origin reaches from -5 to 5.
    const Vector3f ten(10.0f, 10.0f, 10.0f);
    struct Row
    {
        const char* name;
        std::vector<ProbeSpec> probes;
        AABB bounds;
        int anchorProbe; // -1: no anchor; -2: an anchor without a probe at (50, 0, 0)
        // With 1, a lone probe gets the full weight however little it covers; with 2, the part it
        // does not cover goes to the default reflection.
        int usage;
        int first, second;
        float weight;
        Vector3f firstCenter, firstExtent; // checked when firstExtent.x > 0
    } rows[] = {
        {"outside every box", {{{0, 0, 0}, ten, 1, false}}, AABB({20, 0, 0}, {1, 1, 1}), -1, 1, -1, -1, 1.0f, {}, {}},
        // The more important box comes first although the other covers the bounds entirely; the
        // weight is the part of the bounds inside the first: 4 of 8 units.
        {"importance before coverage",
         {{{-4, 0, 0}, ten, 1, false}, {{5, 0, 0}, ten, 2, false}},
         AABB({0, 0, 0}, {1, 1, 1}),
         -1,
         1,
         1,
         0,
         0.5f,
         {},
         {}},
        // Equal importance and coverage: the nearer centre first, 0.5 with neither box inside the other.
        {"equal importance by distance",
         {{{3, 0, 0}, ten, 1, false}, {{-2, 0, 0}, ten, 1, false}},
         AABB({0, 0, 0}, {1, 1, 1}),
         -1,
         1,
         1,
         0,
         0.5f,
         {},
         {}},
        // The second box inside the first: the first's coverage over the bounds' volume.
        {"a box inside the other", {{{0, 0, 0}, {20, 20, 20}, 1, false}, {{0.1f, 0, 0}, {1, 1, 1}, 1, false}}, AABB({0, 0, 0}, {1, 1, 1}), -1, 1, 0, 1, 1.0f, {}, {}},
        {"usage 2 against the default", {{{6, 0, 0}, ten, 1, false}}, AABB({0, 0, 0}, {2, 2, 2}), -1, 2, 0, -1, 0.25f, {}, {}},
        {"usage 1 takes the probe whole", {{{6, 0, 0}, ten, 1, false}}, AABB({0, 0, 0}, {2, 2, 2}), -1, 1, 0, -1, 1.0f, {}, {}},
        {"an anchor with its own probe", {{{0, 0, 0}, ten, 1, false}, {{100, 0, 0}, ten, 1, false}}, AABB({0, 0, 0}, {1, 1, 1}), 1, 2, 1, -1, 1.0f, {}, {}},
        {"an anchor moves the bounds", {{{50, 0, 0}, ten, 1, false}}, AABB({0, 0, 0}, {1, 1, 1}), -2, 1, 0, -1, 1.0f, {}, {}},
        // A renderer sticking out of a box-projected probe's box grows the box to hold it.
        {"box projection grows the box", {{{0, 0, 0}, ten, 1, true}}, AABB({6, 0, 0}, {2, 1, 1}), -1, 1, 0, -1, 1.0f, {1.5f, 0, 0}, {6.5f, 5, 5}},
        // A zero-volume renderer inside the box counts with the smallest volume and weight.
        {"zero-volume bounds", {{{0, 0, 0}, ten, 1, false}}, AABB({1, 1, 1}, {0, 0, 0}), -1, 2, 0, -1, 1.0f, {}, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<ReflectionProbe*> probes;
        for (const ProbeSpec& spec : row.probes)
            probes.push_back(&MakeProbe(spec));
        const Transform* anchor = nullptr;
        // With its own probe, the anchor decides the result even when the bounds lie in another
        // probe's box. Otherwise a light serves as a component without a probe, and the bounds are
        // looked up around its position.
        if (row.anchorProbe >= 0)
            anchor = probes[size_t(row.anchorProbe)]->GetGameObject().GetTransform();
        else if (row.anchorProbe == -2)
            anchor = MakeLight(Light::kPoint, Vector3f(50.0f, 0.0f, 0.0f)).GetGameObject().GetTransform();
        // The lookup works on the rebuilt arrays, so this has to follow the creation of the row's
        // probes.
        Manager().RebuildProbeData();

        ReflectionProbeBlendInfo out;
        Manager().FindProbesForObject(row.bounds, anchor, row.usage, out);
        EXPECT_EQ(row.first, EntrySource(out.probes[0], row.probes));
        EXPECT_EQ(row.second, EntrySource(out.probes[1], row.probes));
        // In the usage 2 row the box starts at x = 1 and the bounds reach from -2 to 2, so 1 × 4 ×
        // 4 of 64 units are covered: 0.25.
        EXPECT_NEAR(row.weight, out.weight, 1e-5f);
        if (row.firstExtent.x > 0.0f)
        {
            // For the grown box, -5 to 5 is joined with the bounds' 4 to 8 in x. That gives -5 to
            // 8, so the centre is 1.5 and the extent 6.5.
            EXPECT_EQ(row.firstCenter, out.probes[0].boxCenter);
            EXPECT_EQ(row.firstExtent, out.probes[0].boxExtent);
        }
        // The probes live on until the test ends; disabling them takes them out of the manager
        // before the next row.
        for (ReflectionProbe* probe : probes)
            probe->SetEnabled(false);
    }
}

TEST_F(ReflectionProbeManagerTest, TheDefaultRecordFollowsTheDefaultReflection)
{
    Texture2D& cube = MakeTexture(kCubemapClassID, 8, 8);
    Manager().SetDefaultReflection(cube.GetInstanceID(), 0.5f);
    const ReflectionProbeBlendInfo data = Manager().GetDefaultReflectionData();
    // Both entries are filled with the default, so code that reads the second one finds valid data
    // even at weight 0.
    for (const ReflectionProbeEntry& entry : data.probes)
    {
        EXPECT_EQ(cube.GetTextureID(), entry.texture);
        EXPECT_EQ(Vector3f(0, 0, 0), entry.boxCenter);
        EXPECT_EQ(kInfinity, entry.boxExtent.x);
        EXPECT_EQ(0.0f, entry.boxProjection);
        EXPECT_FLOAT_EQ(0.5f, entry.hdr.x) << "decoded with the default intensity";
    }
    EXPECT_EQ(0.0f, data.weight);
    // Leaves the manager without a reference to this test's cubemap.
    Manager().SetDefaultReflection(0, 1.0f);
}

TEST_F(ReflectionProbeManagerTest, ArraysAreRebuiltInPlaceAndRemovalSwapsTheLastProbeIn)
{
    const Vector3f ten(10.0f, 10.0f, 10.0f);
    ReflectionProbe& a = MakeProbe({{0, 0, 0}, ten, 1, false});
    // The negative x size is deliberate input for the extent check: |-4| / 2 = 2.
    ReflectionProbe& b = MakeProbe({{20, 0, 0}, {-4, 6, 8}, 3, true});
    ReflectionProbe& c = MakeProbe({{40, 0, 0}, ten, 1, false});
    c.SetType(ReflectionProbe::kTypeCard);
    b.SetBoxOffset(Vector3f(1.0f, 2.0f, 3.0f));
    // Comes after the type and offset are set, since the arrays hold copies of the probes'
    // settings.
    Manager().RebuildProbeData();
    ASSERT_EQ(2u, Manager().GetCubeBoxes().size()) << "the card probe has its own table";
    // The index counts within the table of the probe's type, which is why the cube probe a and the
    // card probe c both have 0.
    EXPECT_EQ(0, a.GetArrayIndex());
    EXPECT_EQ(1, b.GetArrayIndex());
    EXPECT_EQ(0, c.GetArrayIndex());
    // The offset is neither rotated nor scaled; the extent is half the size's magnitude.
    EXPECT_EQ(Vector3f(21, 2, 3), Manager().GetCubeBoxes()[1].center);
    EXPECT_EQ(Vector3f(2, 3, 4), Manager().GetCubeBoxes()[1].extent);
    EXPECT_EQ(3, Manager().GetCubeData()[1].importance);
    EXPECT_EQ(1.0f, Manager().GetCubeData()[1].boxProjection);

    // The addresses are taken before a second rebuild with the same probes; equal addresses
    // afterwards mean that the storage was reused.
    const ProbeBox* boxes = Manager().GetCubeBoxes().data();
    const ProbeTextureData* data = Manager().GetCubeData().data();
    Manager().RebuildProbeData();
    EXPECT_EQ(boxes, Manager().GetCubeBoxes().data()) << "the rebuild keeps the boxes' storage";
    EXPECT_EQ(data, Manager().GetCubeData().data()) << "the rebuild keeps the data's storage";

    // Removal does not keep the order: a leaves slot 0, c moves there from the end, and b stays at
    // 1.
    a.SetEnabled(false);
    EXPECT_EQ(-1, a.GetArrayIndex());
    ASSERT_EQ(2u, Manager().GetProbes().size());
    EXPECT_EQ(&c, Manager().GetProbes()[0]) << "the last probe fills the hole";
    EXPECT_EQ(&b, Manager().GetProbes()[1]);
}

TEST_F(ReflectionProbeManagerTest, ProbesOfferTheirModesTexture)
{
    Texture2D& baked = MakeTexture(kCubemapClassID, 8, 8);
    Texture2D& custom = MakeTexture(kCubemapClassID, 8, 8);
    ReflectionProbe& probe = MakeProbe({{0, 0, 0}, {10, 10, 10}, 1, false});
    probe.SetBakedTexture(&baked);
    probe.SetCustomBakedTexture(&custom);
    // No mode has been set yet, so this is the texture of a new probe's default mode.
    EXPECT_EQ(baked.GetInstanceID(), probe.GetTexture());
    probe.SetMode(ReflectionProbe::kModeCustom);
    EXPECT_EQ(custom.GetInstanceID(), probe.GetTexture());
    // A value outside the known modes is accepted by the setter; it is GetTexture that logs it and
    // answers 0.
    probe.SetMode(7);
    {
        LogCapture log;
        EXPECT_EQ(0, probe.GetTexture());
        EXPECT_NE(std::string::npos, log.Text().find("Unknown probe mode: 7"));
    }
}

namespace
{
// A terrain module whose every terrain spans x from 40 to 60 around the origin's side.
class WideTerrainManager final : public ITerrainManager
{
public:
    // Centre 50 with a half extent of 10 in x, the same for whichever object is asked about.
    AABB GetTerrainBounds(Object&) override { return AABB(Vector3f(50, 0, 0), Vector3f(10, 1, 10)); }
    bool SampleHeight(Object*, const Vector3f&, const Vector3f&, float&) override { return false; }
};
} // namespace

TEST_F(ReflectionProbeManagerTest, ATerrainAnchorLooksProbesUpOverTheTerrainsBounds)
{
    // Reaches from 45 to 55 in x: inside the terrain's bounds, but far from the origin, where both
    // the anchor and the bounds passed in lie.
    MakeProbe({{50, 0, 0}, Vector3f(10, 10, 10), 1, false});
    FakeTerrain& terrain = MakeComponent<FakeTerrain>(FakeTerrain::kClassID);
    Manager().RebuildProbeData();
    const Transform* anchor = terrain.GetGameObject().GetTransform();
    ReflectionProbeBlendInfo out;
    // Without the terrain module the anchor's position alone counts: no probe reaches the origin.
    Manager().FindProbesForObject(AABB({0, 0, 0}, {1, 1, 1}), anchor, 1, out);
    // An infinite box means that the default reflection was chosen.
    EXPECT_EQ(kInfinity, out.probes[0].boxExtent.x);
    WideTerrainManager terrains;
    SetITerrainManager(&terrains);
    Manager().FindProbesForObject(AABB({0, 0, 0}, {1, 1, 1}), anchor, 1, out);
    // The manager is a local object, so the global pointer is cleared before it goes out of scope,
    // and ahead of the check below.
    SetITerrainManager(nullptr);
    EXPECT_EQ(Vector3f(50, 0, 0), out.probes[0].position);
}
