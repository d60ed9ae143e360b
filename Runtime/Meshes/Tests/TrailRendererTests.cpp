#include <gtest/gtest.h>

#include <vector>

#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/Meshes/Renderers/TrailRenderer.h"
#include "Runtime/Meshes/Tests/LineTestSupport.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/Tests/FrameClock.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
class TrailRendererTest : public LineTest
{
protected:
    void SetUp() override
    {
        LineTest::SetUp();
        m_WasPlaying = IsPlayMode();
        AdvanceFrameClock(0.0f);
    }
    void TearDown() override
    {
        SetIsPlayMode(m_WasPlaying);
        GetDelayedCallManager()->ClearAll();
        LineTest::TearDown();
    }

    // A trail with its defaults (5 seconds, minimum distance 0.1) at position.
    TrailRenderer& MakeTrail(const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject& object = MakeObject("Trail");
        object.GetTransform()->SetPosition(position);
        TrailRenderer& trail = AddRenderer<TrailRenderer>(object, kTrailRendererClassID);
        trail.Reset();
        return trail;
    }

    // The next frame: the game clock moves by dt, then the renderer updates run.
    static void Frame(float dt)
    {
        AdvanceFrameClock(dt);
        Renderer::ProcessPendingUpdates();
    }

    static void MoveTo(TrailRenderer& trail, const Vector3f& position)
    {
        trail.GetGameObject().GetTransform()->SetPosition(position);
    }

    static Vector3f Centre(const std::vector<LineStripVertex>& v, size_t point)
    {
        return (v[2 * point].position + v[2 * point + 1].position) * 0.5f;
    }

private:
    bool m_WasPlaying = false;
};
} // namespace

TEST_F(TrailRendererTest, PointsAreRecordedPastTheMinimumDistanceWhileTheHeadFollowsEveryFrame)
{
    scene.hasCamera = true;
    TrailRenderer& trail = MakeTrail();
    std::vector<size_t> counts;
    for (int frame = 0; frame < 7; ++frame)
    {
        // 0.06 a frame against a minimum of 0.1: every second position is far enough.
        MoveTo(trail, Vector3f(0.06f * float(frame), 0.0f, 0.0f));
        Frame(0.02f);
        counts.push_back(trail.GetPoints().size());
        if (trail.GetPoints().size() < 2)
            continue;
        ASSERT_TRUE(trail.Render(0, ChannelAssigns()));
        const std::vector<LineStripVertex> v = Vertices(device.draws.back());
        EXPECT_NEAR(0.06f * float(frame), Centre(v, 0).x, 1e-5f) << "the head is on the object at frame " << frame;
    }
    EXPECT_EQ((std::vector<size_t>{1, 1, 2, 2, 3, 3, 4}), counts);
    // Newest first, each with its recording time.
    EXPECT_NEAR(0.36f, trail.GetPoints()[0].x, 1e-5f);
    EXPECT_NEAR(0.0f, trail.GetPoints()[3].x, 1e-5f);
    EXPECT_GT(trail.GetTimes()[0], trail.GetTimes()[3]);

    // Standing still only ages the trail.
    Frame(0.02f);
    EXPECT_EQ(4u, trail.GetPoints().size());
}

TEST_F(TrailRendererTest, PointsExpireFromTheOldEndAfterTheirTime)
{
    TrailRenderer& trail = MakeTrail();
    trail.m_Time = 1.0f;
    Frame(0.0f);
    MoveTo(trail, Vector3f(1.0f, 0.0f, 0.0f));
    Frame(0.5f);
    ASSERT_EQ(2u, trail.GetPoints().size());
    Frame(0.6f);
    ASSERT_EQ(1u, trail.GetPoints().size());
    EXPECT_FLOAT_EQ(1.0f, trail.GetPoints()[0].x) << "the oldest point went first";

    // With no time at all a trail never holds two points across frames.
    TrailRenderer& brief = MakeTrail();
    brief.m_Time = 0.0f;
    for (int frame = 1; frame < 6; ++frame)
    {
        MoveTo(brief, Vector3f(float(frame), 0.0f, 0.0f));
        Frame(0.02f);
        EXPECT_GE(1u, brief.GetPoints().size()) << frame;
    }
}

TEST_F(TrailRendererTest, TheBoxIsWidenedByHalfTheLargerWidthAndARotationOnlyWidensIt)
{
    scene.hasCamera = true;
    TrailRenderer& trail = MakeTrail(Vector3f(3.0f, 0.0f, 0.0f));
    trail.m_Parameters.startWidth = 1.0f;
    trail.m_Parameters.endWidth = 0.0f;
    Frame(0.02f);
    // The box only grows from its zero start until a draw measures it.
    EXPECT_FLOAT_EQ(0.0f, trail.GetBoundsBox().m_Min.x);
    EXPECT_FLOAT_EQ(3.5f, trail.GetBoundsBox().m_Max.x);
    EXPECT_FLOAT_EQ(-0.5f, trail.GetBoundsBox().m_Min.z);
    // The world bounds are the box; the local ones are it in the object's frame.
    trail.UpdateTransformInfo();
    AABB world;
    trail.GetWorldAABB(world);
    ExpectNear(Vector3f(1.75f, 0.0f, 0.0f), world.m_Center, 0);
    ExpectNear(Vector3f(-1.25f, 0.0f, 0.0f), trail.GetLocalAABB().m_Center, 1);

    trail.m_Parameters.startWidth = 4.0f;
    trail.GetGameObject().GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0.0f, 1.0f, 0.0f)));
    Frame(0.02f);
    EXPECT_EQ(1u, trail.GetPoints().size()) << "a rotation records nothing";
    EXPECT_FLOAT_EQ(5.0f, trail.GetBoundsBox().m_Max.x);
    EXPECT_FLOAT_EQ(-2.0f, trail.GetBoundsBox().m_Min.z);

    // A draw replaces the box by the drawn points' box widened the same way.
    MoveTo(trail, Vector3f(6.0f, 0.0f, 0.0f));
    Frame(0.02f);
    ASSERT_TRUE(trail.Render(0, ChannelAssigns()));
    EXPECT_FLOAT_EQ(1.0f, trail.GetBoundsBox().m_Min.x);
    EXPECT_FLOAT_EQ(8.0f, trail.GetBoundsBox().m_Max.x);
    EXPECT_FLOAT_EQ(-2.0f, trail.GetBoundsBox().m_Min.y);
}

TEST_F(TrailRendererTest, ColoursComeFromTheTableFromHeadToTail)
{
    scene.hasCamera = true;
    struct Row
    {
        bool custom;
        ColorRGBA32 head, middle, tail;
    };
    const ColorRGBA32 table[5] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255),
                                  ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 255, 255, 255)};
    const Row rows[] = {
        // The default table fades out towards the tail.
        {false, ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 0)},
        // The middle of three points sits at the last 256th before entry 2; the tail in the
        // last 256th before entry 4.
        {true, ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 254, 255), ColorRGBA32(254, 254, 254, 255)},
    };
    for (const Row& row : rows)
    {
        TrailRenderer& trail = MakeTrail();
        if (row.custom)
            std::copy(table, table + 5, trail.m_Colors);
        for (int frame = 0; frame < 3; ++frame)
        {
            MoveTo(trail, Vector3f(float(frame), 0.0f, 0.0f));
            Frame(0.02f);
        }
        ASSERT_TRUE(trail.Render(0, ChannelAssigns()));
        const std::vector<LineStripVertex> v = Vertices(device.draws.back());
        ASSERT_EQ(6u, v.size());
        EXPECT_EQ(row.head.AsWord(), v[0].color.AsWord()) << row.custom;
        EXPECT_EQ(row.middle.AsWord(), v[2].color.AsWord()) << row.custom << " " << int(v[2].color.g);
        EXPECT_EQ(row.tail.AsWord(), v[4].color.AsWord()) << row.custom << " " << int(v[4].color.a);
    }
}

TEST_F(TrailRendererTest, AFadedTrailDestroysItsObjectOnlyWithAutodestructWhilePlaying)
{
    struct Row
    {
        bool autodestruct;
        bool playing;
        bool destroyed;
    };
    for (const Row row : {Row{true, true, true}, Row{false, true, false}, Row{true, false, false}})
    {
        SetIsPlayMode(row.playing);
        TrailRenderer& trail = MakeTrail();
        trail.m_Time = 0.1f;
        trail.m_Autodestruct = row.autodestruct;
        const InstanceID object = trail.GetGameObject().GetInstanceID();
        Frame(0.02f);
        MoveTo(trail, Vector3f(1.0f, 0.0f, 0.0f));
        Frame(0.02f);
        ASSERT_EQ(2u, trail.GetPoints().size());
        // Both points expire; the faded trail asks for its object's destruction at once.
        Frame(0.5f);
        GetDelayedCallManager()->Update(kRunDynamicFrameRate);
        EXPECT_EQ(row.destroyed, Object::IDToPointer(object, 0) == nullptr)
            << row.autodestruct << " " << row.playing;
    }
}
