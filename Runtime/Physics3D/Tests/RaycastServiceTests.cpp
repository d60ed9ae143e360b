/*
 * Tests the raycast service that other modules reach through GetIRaycast: single rays, lists of
 * all hits, and batches of line segments. The batch tests cover the packing of results, the
 * filters for triggers, static colliders and layers, the limit on candidates, and calls from job
 * threads while the main thread changes the scene. Expected values follow from the positions set
 * in the fixture.
 */
#include <atomic>
#include <limits>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"

namespace
{
// The hat and the crate share one body but sit on two game objects, which lets the tests tell a
// hit's collider apart from the object the service names for it.
class RaycastServiceTest : public Physics3DSceneTest
{
protected:
    // A ground box whose top is at y = 0, a crate on a body at x = 0 with a child box above it,
    // and a trigger zone at x = 3.
    void SetUp() override
    {
        m_Ground = AddBox(*MakeObject("Ground", Vector3f(0.0f, -0.5f, 0.0f)));
        m_Ground->SetSize(Vector3f(20.0f, 1.0f, 20.0f));
        m_Crate = MakeObject("Crate", Vector3f(0.0f, 0.5f, 0.0f));
        AddBody(*m_Crate);
        m_CrateBox = AddBox(*m_Crate);
        m_Hat = AddBox(*MakeObject("Hat", Vector3f(0.0f, 1.5f, 0.0f), m_Crate->GetTransform()));
        m_Zone = AddBox(*MakeObject("Zone", Vector3f(3.0f, 0.5f, 0.0f)));
        m_Zone->SetIsTrigger(true);
    }

    static IRaycast& Service()
    {
        IRaycast* service = GetIRaycast();
        EXPECT_NE(nullptr, service);
        return *service;
    }

    GameObject* m_Crate = nullptr;
    BoxCollider* m_Ground = nullptr;
    BoxCollider* m_CrateBox = nullptr;
    BoxCollider* m_Hat = nullptr;
    BoxCollider* m_Zone = nullptr;
};

TEST_F(RaycastServiceTest, RaysReportTheBodysObjectAndAppendAllHits)
{
    const Ray down(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f));
    RaycastHit hit{};
    ASSERT_TRUE(Service().Raycast(down, std::numeric_limits<float>::infinity(), -1, hit));
    EXPECT_EQ(hit.collider, m_Hat);
    // The hat reaches from y = 1 to y = 2, so the ray from y = 5 meets it after 3, before the
    // crate beneath it.
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
    // The child collider's hit names the body's game object.
    EXPECT_EQ(Service().GetHitObject(hit), m_Crate);
    RaycastHit ground{};
    ASSERT_TRUE(Service().Raycast(Ray(Vector3f(5.0f, 5.0f, 0.0f), down.direction), 10.0f, -1, ground));
    // The ground has no body, so the object of the collider itself is named; a hit without a
    // collider gives null.
    EXPECT_EQ(Service().GetHitObject(ground), &m_Ground->GetGameObject());
    EXPECT_EQ(Service().GetHitObject(RaycastHit{}), nullptr);
    // The ray ends at y = 3, one unit above the hat.
    EXPECT_FALSE(Service().Raycast(down, 2.0f, -1, hit));

    dynamic_array<RaycastHit> hits;
    Service().RaycastAll(down, std::numeric_limits<float>::infinity(), -1, hits);
    ASSERT_EQ(hits.size(), 3u);
    // The second call reuses the filled array on purpose: the service adds to it and does not
    // clear it, so a caller that wants fresh results has to empty it first.
    Service().RaycastAll(down, std::numeric_limits<float>::infinity(), -1, hits);
    ASSERT_EQ(hits.size(), 6u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(hits[i].collider, hits[i + 3].collider);
}

TEST_F(RaycastServiceTest, SegmentBatchesSkipEmptySegmentsAndTriggers)
{
    // The records all carry 7 as their first value, so the indices 3 and 4 checked below can only
    // be positions in the array.
    const SegmentRecord segments[] = {
        // Zero length, inside the crate and the ground.
        {7, {0.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}},
        {7, {0.0f, -0.5f, 0.0f}, {0.0f, -0.5f, 0.0f}},
        // Only through the trigger.
        {7, {2.0f, 0.5f, 0.0f}, {4.0f, 0.5f, 0.0f}},
        // Into the crate's side, then down onto the ground.
        {7, {-2.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}},
        {7, {6.0f, 1.0f, 0.0f}, {6.0f, -1.0f, 0.0f}},
    };
    // One slot for each segment is enough, as a segment yields at most one hit here. Hits are
    // packed at the front, so the slot number is not the segment number.
    SegmentHit hits[5] = {};
    ASSERT_EQ(Service().BatchIntersect(segments, 5, hits, -1, false), 2);
    EXPECT_EQ(hits[0].segmentIndex, 3);
    // The segment runs from x = -2 to the crate's centre and enters through the face at x = -0.5.
    ExpectNear(Vector3f(-0.5f, 0.5f, 0.0f), hits[0].point, 1e-3f);
    ExpectNear(Vector3f(-1.0f, 0.0f, 0.0f), hits[0].normal, 1e-3f);
    EXPECT_EQ(hits[0].colliderInstanceID, m_CrateBox->GetInstanceID());
    EXPECT_EQ(hits[0].bodyInstanceID, m_CrateBox->GetRigidbody()->GetInstanceID());
    EXPECT_EQ(hits[1].segmentIndex, 4);
    ExpectNear(Vector3f(6.0f, 0.0f, 0.0f), hits[1].point, 1e-3f);
    EXPECT_EQ(hits[1].colliderInstanceID, m_Ground->GetInstanceID());
    // For a collider without a body, the body ID repeats the collider's own ID.
    EXPECT_EQ(hits[1].bodyInstanceID, m_Ground->GetInstanceID());

    // Static only: the crate's segment goes on to nothing; mask 0 finds nothing.
    EXPECT_EQ(Service().BatchIntersect(segments, 5, hits, -1, true), 1);
    EXPECT_EQ(hits[0].segmentIndex, 4);
    EXPECT_EQ(Service().BatchIntersect(segments, 5, hits, 0, false), 0);
}

TEST_F(RaycastServiceTest, ABatchTestsOnlyTheFirst256Candidates)
{
    // 300 small boxes in a row above the scene, each under a segment of its own.
    std::vector<SegmentRecord> segments;
    for (int i = 0; i < 300; ++i)
    {
        // The pins stand 0.06 apart and are 0.02 wide, so a vertical segment crosses only its own
        // pin. Without the limit there would be 300 hits.
        const float x = -9.0f + 0.06f * float(i);
        BoxCollider* box = AddBox(*MakeObject("Pin", Vector3f(x, 10.0f, 5.0f)));
        box->SetSize(Vector3f(0.02f, 0.02f, 0.02f));
        segments.push_back({i, {x, 10.5f, 5.0f}, {x, 9.5f, 5.0f}});
    }
    std::vector<SegmentHit> hits(segments.size());
    // Only the number is checked, since which 256 of the pins become candidates is left open.
    EXPECT_EQ(Service().BatchIntersect(segments.data(), segments.size(), hits.data(), -1, false), 256);
}

// Shared by all runs of the job: the input is only read, and the counters are atomic because
// several threads add to them at once.
struct BatchRun
{
    const SegmentRecord* segments;
    size_t count;
    int groundID;
    int crateID;
    std::atomic<int> hits{0};
    std::atomic<int> wrong{0};
};

void RunBatches(void* data, unsigned)
{
    auto& run = *static_cast<BatchRun*>(data);
    for (int repeat = 0; repeat < 200; ++repeat)
    {
        // The output array is local to the call, so parallel runs never write to the same hits.
        SegmentHit hits[3];
        const int found = GetIRaycast()->BatchIntersect(run.segments, run.count, hits, -1, false);
        for (int i = 0; i < found; ++i)
        {
            if (hits[i].colliderInstanceID != run.groundID && hits[i].colliderInstanceID != run.crateID)
                ++run.wrong;
        }
        run.hits += found;
    }
}

TEST_F(RaycastServiceTest, BatchesRunOnJobThreadsWhileTheMainThreadMovesAWall)
{
    // The third segment, above everything, widens the batch's box over the wall: the wall is a
    // candidate that no segment meets.
    BoxCollider* wall = AddBox(*MakeObject("Wall", Vector3f(-1.0f, 0.5f, 1.5f)));
    const SegmentRecord segments[] = {
        {0, {5.0f, 1.0f, 0.0f}, {5.0f, -1.0f, 0.0f}},
        {1, {-2.0f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}},
        {2, {-3.0f, 5.0f, 3.0f}, {-3.0f, 4.0f, 3.0f}},
    };
    BatchRun run{segments, 3, m_Ground->GetInstanceID(), m_CrateBox->GetInstanceID()};
    JobFence fence;
    ScheduleJobForEach(fence, &RunBatches, &run, 4, nullptr);
    // The wall keeps moving between x = -1 and x = -1.49 while the jobs query, and the result must
    // not depend on how far it got.
    for (int i = 0; i < 400; ++i)
        wall->GetGameObject().GetTransform()->SetPosition(Vector3f(-1.0f - 0.01f * float(i % 50), 0.5f, 1.5f));
    // The jobs point at the run and the segments on this stack frame, so they have to finish
    // before the counters are read and before the test returns.
    SyncFence(fence);
    EXPECT_EQ(run.wrong.load(), 0);
    // Four runs of 200 batches with two hits each, on the ground and on the crate, make 1600. The
    // third segment meets nothing.
    EXPECT_EQ(run.hits.load(), 4 * 200 * 2);
}
} // namespace
