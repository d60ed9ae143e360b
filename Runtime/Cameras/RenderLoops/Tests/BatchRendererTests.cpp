/*
 * Checks how queued renderer draws are merged, split and ordered by comparing an exact log of draw
 * calls. The fixture feeds logging renderers a, b and c to one batch, and the log shows who drew,
 * with which subset and in what order. A queued draw appears once a flush or a later incompatible
 * draw forces it out; several together log as one Batch line, a lone one as Render.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/RenderLoops/BatchRenderer.h"
#include "Runtime/Cameras/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/ObjectModel/GameManager.h"

using testing::ElementsAre;

namespace
{
ChannelAssigns PassChannels(bool withPosition)
{
    ChannelAssigns channels;
    if (withPosition)
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    return channels;
}

class BatchRendererTest : public DrawLogTest
{
protected:
    void Add(LoggingRenderer& renderer, const ChannelAssigns& channels, int subset = 0)
    {
        batch.Add(renderer, renderer.GetWorldMatrix(), 0, subset, channels);
    }

    ChannelAssigns pass = PassChannels(true);
    // Its bindings equal those of pass, but it is a separate object. The split test expects the
    // two to count as different passes, so sharing a batch depends on the object, not on equal
    // contents.
    ChannelAssigns otherPass = PassChannels(true);
    LoggingRenderer a{"a"}, b{"b"}, c{"c"};
    // Declared last, so it is destroyed before the renderers and channel sets it was given.
    BatchRenderer batch;
};
} // namespace

TEST_F(BatchRendererTest, OneDrawGoesThroughRenderNotTheBatch)
{
    Add(a, pass, 3);
    EXPECT_TRUE(DrawLog().empty()) << "queued until flushed";
    batch.Flush();
    EXPECT_THAT(DrawLog(), ElementsAre("a:Render 3"));
    batch.Flush();
    EXPECT_EQ(1u, DrawLog().size()) << "an empty batch draws nothing";
}

TEST_F(BatchRendererTest, ConsecutiveDrawsOfOnePassFormOneBatchDrawnByTheFirstRenderer)
{
    Add(a, pass);
    Add(b, pass);
    Add(c, pass);
    batch.Flush();
    EXPECT_THAT(DrawLog(), ElementsAre("a:Batch a b c allow=1"));
}

TEST_F(BatchRendererTest, AnotherKindOrPassBetweenSplitsTheBatch)
{
    LoggingRenderer sprite("s", kRendererSprite);
    Add(a, pass);
    Add(sprite, pass);
    Add(b, pass);
    Add(c, otherPass);
    batch.Flush();
    EXPECT_THAT(DrawLog(), ElementsAre("a:Render 0", "s:Render 0", "b:Render 0", "c:Render 0"));
}

TEST_F(BatchRendererTest, PassWithoutPositionOrUnbatchableRendererIsDrawnAtOnce)
{
    const ChannelAssigns noPosition = PassChannels(false);
    Add(a, noPosition);
    Add(b, noPosition);
    EXPECT_THAT(DrawLog(), ElementsAre("a:Render 0", "b:Render 0"));

    // Adding f forces the queued a out first, which keeps the order of submission.
    LoggingRenderer fixed("f", kRendererMesh, false);
    Add(a, pass);
    Add(fixed, pass);
    Add(b, pass);
    batch.Flush();
    EXPECT_THAT(DrawLog(), ElementsAre("a:Render 0", "b:Render 0", "a:Render 0", "f:Render 0", "b:Render 0"));
}

TEST_F(BatchRendererTest, WithDynamicBatchingOffSeveralDrawsStillReachTheBatchMarkedOff)
{
    const struct
    {
        bool buildSetting;
        bool allowed;
        const char* expected;
    } cases[] = {{true, true, "a:Batch a b allow=1"},
                 {false, true, "a:Batch a b allow=0"},
                 {true, false, "a:Batch a b allow=0"}};
    BuildSettings* settings =
        static_cast<BuildSettings*>(Object::Produce(kBuildSettingsClassID, 0, kMemManager, kCreateObjectDefault));
    SetGameManagerAt(kGameManagerSlotBuildSettings, settings);
    // The loop's c hides the renderer c. Either switch alone gives allow=0, yet a and b still
    // arrive in one Batch call.
    for (const auto& c : cases)
    {
        DrawLog().clear();
        settings->enableDynamicBatching = c.buildSetting;
        batch.SetAllowDynamicBatching(c.allowed);
        Add(a, pass);
        Add(b, pass);
        batch.Flush();
        EXPECT_THAT(DrawLog(), ElementsAre(c.expected)) << c.buildSetting << " " << c.allowed;
    }
    // Emptied before the object is destroyed, or the slot would keep a dangling pointer.
    SetGameManagerAt(kGameManagerSlotBuildSettings, nullptr);
    DestroySingleObject(settings);
}

TEST_F(BatchRendererTest, PendingPropertiesAreAppliedBeforeTheNextDrawIsQueuedAndThenEmptied)
{
    const float value[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    batch.GetProperties().SetVector(FastPropertyName("_Tint"), value);
    Add(a, pass);
    EXPECT_THAT(DrawLog(), ElementsAre("Properties 1"));
    EXPECT_TRUE(batch.GetProperties().GetEntries().empty());
    // Nothing is pending now, so b joins a's batch and no second Properties line appears.
    Add(b, pass);
    batch.Flush();
    EXPECT_THAT(DrawLog(), ElementsAre("Properties 1", "a:Batch a b allow=1"));
}

TEST_F(BatchRendererTest, ImmediateDrawLeavesThePendingBatchAndSetsTheWorldMatrix)
{
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Add(a, pass);
    // 4 is the transform type (bit 2 alone) and 2 the subset that the log shows. Renderer a was
    // queued first but draws last, because this call does not flush it.
    batch.DrawImmediate(b, world, 4, 2, pass);
    EXPECT_THAT(DrawLog(), ElementsAre("b:Render 2"));
    EXPECT_TRUE(device.GetWorldMatrix().Equals(world, 0.0f));
    EXPECT_TRUE(device.invertCulling) << "transform type bit 2 inverts culling";
    batch.Flush();
    EXPECT_THAT(DrawLog(), ElementsAre("b:Render 2", "a:Render 0"));
}
