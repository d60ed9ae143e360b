/*
 * Runs a camera's image filter chains on a test device and compares the draw log they leave. The
 * usual filter callback logs its component's position and describes the two textures it was
 * handed, so a line shows both the order of the chain and how temporaries are passed along it.
 * Tests add filters to the camera, call Prepare to get the temporaries and then Run, and often
 * check that no pooled texture is still in use. One test goes through Camera::Render instead, to
 * see where the chains fall among the camera events.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Cameras/RenderLoops/Blit.h"
#include "Runtime/Cameras/RenderLoops/ImageFilters.h"
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Cameras/RenderLoops/Tests/CommandBufferRecorder.h"
#include "Runtime/Cameras/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace
{
// "back" for the back buffer, else the texture's dynamic range and whether it has a depth buffer.
std::string DescribeFilterTexture(const RenderTexture* texture)
{
    if (texture == nullptr)
        return "back";
    // The format that 9 resolves to counts as hdr and whatever else as ldr, matching the two
    // formats SetUp gives the pool.
    const bool hdr = texture->GetColorFormat() == RenderTexture::ResolveDefaultFormat(9);
    return std::string(hdr ? "hdr" : "ldr") + (texture->GetDepthFormat() != 0 ? "+depth" : "");
}

// Logs "Filter <component position> <source> -> <destination>".
void LogImageFilterRun(Behaviour* component, RenderTexture* source, RenderTexture* destination)
{
    // The position is looked up at the time of the call, so a component that moved down because an
    // earlier one was destroyed logs its new, lower number.
    DrawLog().push_back("Filter " + std::to_string(component->GetGameObject().GetComponentIndex(component)) + " " +
                        DescribeFilterTexture(source) + " -> " + DescribeFilterTexture(destination));
}

// What the next call of DestroyAtOnceWhileFiltering destroys; its filter, when it has one, leaves
// the camera first, as a behaviour's does on its way out.
Camera* s_FilteringCamera = nullptr;
Object* s_Doomed = nullptr;
ImageFilter s_DoomedFilter;

// Logs like LogImageFilterRun, then destroys s_Doomed at once (once).
void DestroyAtOnceWhileFiltering(Behaviour* component, RenderTexture* source, RenderTexture* destination)
{
    LogImageFilterRun(component, source, destination);
    // Cleared before anything is destroyed, so the object goes only once even if the callback runs
    // again.
    Object* doomed = std::exchange(s_Doomed, nullptr);
    if (doomed == nullptr)
        return;
    // The entry has to leave the list while its component still exists. This changes the list in
    // the middle of the Run that called here, which is the situation under test. When the camera
    // itself is to go, the filter is empty and this step is skipped.
    if (s_DoomedFilter.component != nullptr)
        s_FilteringCamera->RemoveImageFilter(s_DoomedFilter);
    DestroyObjectImmediately(doomed, false);
}

// Filters for behaviours on the fixture camera's game object (components: transform, camera, then
// the ones added), with a fresh texture pool whose textures the device can make.
class ImageFiltersTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        UseFreshTexturePool({RenderTexture::ResolveDefaultFormat(7), RenderTexture::ResolveDefaultFormat(9)});
    }
    void TearDown() override
    {
        // A test that destroyed the camera sets the pointer to null, and Filters() goes through
        // it. Temporaries still held have to go back before the pool is destroyed.
        if (camera != nullptr)
            Filters().ReleaseTemporaries();
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
        RenderLoopTest::TearDown();
    }

    ImageFilters& Filters() { return camera->GetRenderLoop().GetImageFilters(); }

    // Components 2, 3, ... of the camera's game object: more cameras, switched off (any behaviour
    // will do), added past the one-camera check.
    Behaviour& Component(int position)
    {
        // The transform is 0 and the camera 1, so asking for position 4 on a fresh object adds
        // three cameras, and asking again adds none.
        GameObject& gameObject = camera->GetGameObject();
        while (gameObject.GetComponentCount() <= position)
        {
            auto* extra = static_cast<Camera*>(Object::Produce(Camera::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            extra->SetEnabled(false);
            gameObject.AddComponentInternal(extra);
        }
        return static_cast<Behaviour&>(gameObject.GetComponentAtIndex(position));
    }

    // Gives an equal filter on each call for the same position while the components stay put, so
    // tests pass Filter(n) again to remove what they added. Removal goes by component and
    // callback: filters added as opaque or transforming are removed with both flags false.
    ImageFilter Filter(int position, bool opaque = false, bool transformsToLDR = false)
    {
        ImageFilter filter;
        filter.component = &Component(position);
        filter.render = &LogImageFilterRun;
        filter.opaque = opaque;
        filter.transformsToLDR = transformsToLDR;
        return filter;
    }

    // Asks the pool and not the camera, so it still works after a test has destroyed the camera.
    static size_t InUse() { return GetTempRenderTextureManager()->GetInUseCount(); }

    // As a member it is built before SetUp and destroyed after TearDown, so it outlives the
    // textures released there.
    SurfaceLoopTestDevice surfaces;
};
} // namespace

TEST_F(ImageFiltersTest, FiltersRunInComponentOrderWhateverTheOrderTheyWereAddedIn)
{
    // None of these is ascending, so a chain that kept the order of adding would fail on each.
    const int orders[][3] = {{3, 1, 2}, {1, 3, 2}, {2, 3, 1}};
    for (const auto& order : orders)
    {
        DrawLog().clear();
        for (int position : order)
            camera->AddImageFilter(Filter(position));
        // With its first argument true, Prepare gets the depth temporary the chain starts from;
        // the second asks for HDR. Run's fourth argument selects the opaque chain, and its last
        // repeats the HDR choice.
        Filters().Prepare(true, false, 1);
        Filters().Run(*camera, nullptr, true, false, false, false);
        // The textures alternate: filter 1 reads the one with depth and writes a plain one, filter
        // 2 writes to one with depth again, and the last filter writes to the null destination,
        // the back buffer.
        EXPECT_THAT(DrawLog(), ElementsAre("Filter 1 ldr+depth -> ldr", "Filter 2 ldr -> ldr+depth", "Filter 3 ldr+depth -> back"))
            << order[0] << order[1] << order[2];
        EXPECT_EQ(0u, InUse()) << "the chain and the set gave their textures back";
        for (int position : order)
            camera->RemoveImageFilter(Filter(position));
        EXPECT_FALSE(Filters().HasFilters());
    }
}

TEST_F(ImageFiltersTest, AFilterForTheSamePositionGoesAfterTheOthersAndRemovalTakesEveryEntry)
{
    ImageFilter first = Filter(2);
    camera->AddImageFilter(first);
    ImageFilter other = Filter(2);
    other.render = [](Behaviour*, RenderTexture*, RenderTexture*) { DrawLog().push_back("other"); };
    camera->AddImageFilter(other);
    camera->AddImageFilter(first);
    camera->AddImageFilter(Filter(1, true));
    // Equal entries are not merged: the final list is first, other, first, while the filter for
    // component 1 went to the opaque list.
    ASSERT_EQ(3u, Filters().GetFinalFilters().size());
    EXPECT_EQ(other.render, Filters().GetFinalFilters()[1].render);
    EXPECT_EQ(1u, Filters().GetOpaqueFilters().size());

    // Takes both copies of first, leaving one entry of three. The other filter survives on the
    // same component because its callback differs.
    camera->RemoveImageFilter(first);
    ASSERT_EQ(1u, Filters().GetFinalFilters().size());
    EXPECT_EQ(other.render, Filters().GetFinalFilters()[0].render);
    EXPECT_EQ(1u, Filters().GetOpaqueFilters().size()) << "another component's filter stays";
}

TEST_F(ImageFiltersTest, AnHDRChainTurnsLowDynamicRangeAfterTheTransformingFilter)
{
    struct Case
    {
        bool secondFilter;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Alone, the transforming filter writes straight into the destination.
        {false, {"Filter 1 hdr+depth -> back"}},
        // Before another, it writes into a low-dynamic-range temporary the next one reads.
        {true, {"Filter 1 hdr+depth -> ldr", "Filter 2 ldr -> back"}},
    };
    for (const Case& c : cases)
    {
        DrawLog().clear();
        camera->AddImageFilter(Filter(1, false, true));
        if (c.secondFilter)
            camera->AddImageFilter(Filter(2));
        Filters().Prepare(true, true, 1);
        Filters().Run(*camera, nullptr, true, false, false, true);
        EXPECT_EQ(c.expected, DrawLog()) << c.secondFilter;
        EXPECT_EQ(0u, InUse()) << c.secondFilter;
        camera->RemoveImageFilter(Filter(1));
        // The first case never added this filter; removing an absent one changes nothing.
        camera->RemoveImageFilter(Filter(2));
    }
}

TEST_F(ImageFiltersTest, TheOpaqueChainFeedsTheFinalChainThroughTheSecondTemporary)
{
    camera->AddImageFilter(Filter(1, true, true));
    camera->AddImageFilter(Filter(2));
    Filters().Prepare(true, true, 1);
    // Asked before the opaque chain runs, this already names the texture that chain will end in;
    // the later comparison with GetFinalTarget confirms it.
    RenderTexture* second = Filters().PickSourceTexture(true, false);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(Filters().GetTempWithDepth(), second) << "the opaque chain writes elsewhere than it reads";
    Filters().Run(*camera, nullptr, true, true, false, true);
    EXPECT_EQ(second, Filters().GetFinalTarget());
    // There is no second Prepare: this chain reads what the opaque run left in the second
    // temporary. Once it is done the temporaries go back, so the checks below find none held.
    Filters().Run(*camera, nullptr, true, false, false, true);
    // The second temporary is low dynamic range: an opaque filter transforms to it.
    EXPECT_THAT(DrawLog(), ElementsAre("Filter 1 hdr+depth -> ldr", "Filter 2 ldr -> back"));
    EXPECT_EQ(0u, InUse());
    EXPECT_EQ(nullptr, Filters().GetTempWithDepth());
}

TEST_F(ImageFiltersTest, AFinalPassWithoutFiltersCopiesTheIntermediateWithBlitCopy)
{
    // The copy needs a shader that builds, so this text has to be in place before Run asks for the
    // material.
    SetBuiltinShaderText("Internal-BlitCopy.shader", LoopShader("Hidden/BlitCopy", LoopPass("copy")));
    Filters().Prepare(true, false, 1);
    ASSERT_NE(nullptr, Filters().GetTempWithDepth());
    Filters().Run(*camera, nullptr, true, false, false, false);
    EXPECT_THAT(DrawLog(), ElementsAre("Quad copy t=0"));
    EXPECT_EQ(nullptr, Filters().GetFinalTarget()) << "the back buffer took the copy";
    EXPECT_EQ(0u, InUse());

    // Without an intermediate there is nothing to copy.
    DrawLog().clear();
    Filters().Prepare(false, false, 1);
    EXPECT_EQ(nullptr, Filters().GetTempWithDepth());
    Filters().Run(*camera, nullptr, false, false, false, false);
    EXPECT_TRUE(DrawLog().empty());

    // The material came from this test's shader text. It is destroyed and the unbuildable text put
    // back, so that later tests do not find a working copy.
    if (Material* copy = GetBlitCopyMaterial())
        DestroySingleObject(copy);
    SetBuiltinShaderText("Internal-BlitCopy.shader", kUnbuildableShaderText);
}

TEST_F(ImageFiltersTest, WithoutNonPowerOfTwoRenderTexturesFiltersAreRefusedWithOneError)
{
    GetGraphicsCaps().npotRenderTextureSupport = 0;
    // Forgets which one-time messages were already logged, so an earlier test cannot have used
    // this one up. The call at the end does the same for later tests.
    ClearLogMessagesOnce();
    camera->AddImageFilter(Filter(1));
    LogCapture log;
    // Prepared twice, so an error logged on every call would appear twice in the capture.
    Filters().Prepare(true, false, 1);
    Filters().Prepare(true, false, 1);
    Filters().Run(*camera, nullptr, true, false, false, false);
    const std::string message = "can't use image filters (npot-RT are not supported or RT are disabled completely)";
    const std::string text = log.Text();
    EXPECT_THAT(text, HasSubstr(message));
    // The first and last occurrence coincide when there is exactly one. They would also be equal
    // with none, both being npos, so the substring check above is needed too.
    EXPECT_EQ(text.find(message), text.rfind(message)) << "logged once";
    EXPECT_EQ(nullptr, Filters().GetTempWithDepth());
    EXPECT_TRUE(DrawLog().empty()) << "no filter ran";
    camera->RemoveImageFilter(Filter(1));
    ClearLogMessagesOnce();
}

TEST_F(ImageFiltersTest, ACameraRunsItsFiltersBetweenTheirEventsAndDrawsThroughTheIntermediate)
{
    camera->AddImageFilter(Filter(1, true));
    camera->AddImageFilter(Filter(2));
    // Each event's buffer clears with flags of its own: "Clear 1" before the opaque-only filters,
    // "Clear 2" after them, "Clear 4" before the final ones, "Clear 3" after them.
    const int events[][2] = {{kCameraEventBeforeImageEffectsOpaque, 1}, {kCameraEventAfterImageEffectsOpaque, 2}, {kCameraEventBeforeImageEffects, 4}, {kCameraEventAfterImageEffects, 3}};
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (const auto& event : events)
    {
        auto* buffer = ZOLVA_NEW(RenderingCommandBuffer, kMemRenderer)("events");
        CommandBufferRecorder(*buffer).ClearRenderTarget(event[1], black, 1.0f, 0);
        camera->GetCommandBuffers().AddCommandBuffer(event[0], *buffer);
        // Drops the reference from creation; the camera's list must hold its own for the buffer to
        // play during Render.
        buffer->Release();
    }

    camera->Render(Cull(), GetShaderGlobalState(), kRenderIfDisabled);
    std::vector<std::string> steps;
    // Keeps just the filter lines and the four marker clears, so other logged draws do not affect
    // the comparison.
    for (const std::string& line : DrawLog())
    {
        if (line.rfind("Filter", 0) == 0 || line == "Clear 1" || line == "Clear 2" || line == "Clear 3" || line == "Clear 4")
            steps.push_back(line);
    }
    EXPECT_THAT(steps, ElementsAre("Clear 1", "Filter 1 ldr+depth -> ldr", "Clear 2", "Clear 4", "Filter 2 ldr -> back", "Clear 3"));
    EXPECT_EQ(0u, InUse()) << "the render gave the temporaries back";
    EXPECT_EQ(nullptr, camera->GetCurrentTargetTexture());
    EXPECT_TRUE(camera->NeedsIntermediateTarget());
    camera->GetCommandBuffers().RemoveAll();
    camera->RemoveImageFilter(Filter(1));
    camera->RemoveImageFilter(Filter(2));
    EXPECT_FALSE(camera->NeedsIntermediateTarget());
}

TEST_F(ImageFiltersTest, AFilterMayDestroyTheNextFilterOrItsCameraAtOnce)
{
    // Filters for components 2, 3 and 4; the first destroys the next one's component (the chain
    // skips it and serves the last) or the camera (the chain stops, the temporaries are back).
    struct Case
    {
        bool destroysCamera;
        std::vector<std::string> log;
    };
    // Destroying component 3 moves the one at position 4 down to 3, so "Filter 3" in the first log
    // is the last filter's line, not the destroyed one's.
    const Case cases[] = {
        {false, {"Filter 2 ldr+depth -> ldr", "Filter 3 ldr -> back"}},
        {true, {"Filter 2 ldr+depth -> ldr"}},
    };
    for (const Case& test : cases)
    {
        DrawLog().clear();
        ImageFilter first = Filter(2);
        first.render = &DestroyAtOnceWhileFiltering;
        camera->AddImageFilter(first);
        camera->AddImageFilter(Filter(3));
        camera->AddImageFilter(Filter(4));
        s_FilteringCamera = camera;
        s_Doomed = test.destroysCamera ? static_cast<Object*>(camera) : &Component(3);
        s_DoomedFilter = test.destroysCamera ? ImageFilter() : Filter(3);
        Filters().Prepare(true, false, 1);
        // False means the camera is gone, and the caller may no longer touch it or its filters.
        const bool lives = Filters().Run(*camera, nullptr, true, false, false, false);
        EXPECT_EQ(!test.destroysCamera, lives);
        EXPECT_THAT(DrawLog(), testing::ElementsAreArray(test.log)) << test.destroysCamera;
        EXPECT_EQ(0u, InUse()) << "the chain and the set gave their textures back";
        if (test.destroysCamera)
        {
            // The camera case has to come last, since the removals below need a live camera. The
            // null pointer makes TearDown skip the filters.
            camera = nullptr;
            break;
        }
        camera->RemoveImageFilter(first);
        // Position 3 now holds the component that began at 4, so this removes the surviving
        // filter. The callback already removed the destroyed component's entry.
        camera->RemoveImageFilter(Filter(3));
        EXPECT_FALSE(camera->NeedsIntermediateTarget());
    }
}
