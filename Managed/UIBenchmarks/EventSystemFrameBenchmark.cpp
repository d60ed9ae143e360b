#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/Player/iOS/TouchTracking.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

// Bytes the managed heap has handed out since start-up, freed or not: the collector behind this
// runtime's Boehm build counts them as it refills its free lists.
extern "C" size_t GC_get_total_bytes(void);

namespace
{
const int kGraphics = 100;
const int kColumns = 10;

// The overlay canvas of the row: 100 graphics, each under two plain rects, in a 10 x 10 grid over
// the 320 x 480 screen, with a graphic raycaster; an event system with the touch module.
struct EventSystemScene
{
    UITest::SceneFixture scene;
    ScriptingObject* eventSystem = nullptr;
    ScriptingMethod* update = nullptr;
    GameObject* canvas = nullptr;
    Canvas* canvasComponent = nullptr;

    bool Build()
    {
        RectTransform* root = scene.MakeRect("canvas");
        canvas = &root->GetGameObject();
        std::string error;
        canvasComponent = static_cast<Canvas*>(AddComponent(*canvas, Canvas::kClassID, nullptr, &error));
        if (canvasComponent == nullptr)
            return false;
        bool ignoreReversed = true;
        int blocking = 0;
        UITest::CallOk("GraphicRaycasterScenarios", "Add", {UITest::Wrap(canvas), &ignoreReversed, &blocking});
        const float width = float(UITest::kScreenWidth) / kColumns;
        const float height = float(UITest::kScreenHeight) / (kGraphics / kColumns);
        for (int i = 0; i < kGraphics; ++i)
        {
            RectTransform* outer = scene.MakeRect("outer", root);
            RectTransform* inner = scene.MakeRect("inner", outer);
            RectTransform* leaf = scene.MakeRect("graphic", inner);
            leaf->SetSizeDelta(Vector2f(width, height));
            leaf->SetAnchoredPosition(Vector2f((float(i % kColumns) + 0.5f) * width - UITest::kScreenWidth * 0.5f,
                                               (float(i / kColumns) + 0.5f) * height - UITest::kScreenHeight * 0.5f));
            if (AddComponent(leaf->GetGameObject(), CanvasRenderer::kClassID, nullptr, &error) == nullptr)
                return false;
            scene.AddScript(leaf->GetGameObject(), "TestGraphic");
        }
        eventSystem = UITest::CallOk("EventSystemFrameScenarios", "AddEventSystem", {UITest::Wrap(scene.Make("EventSystem"))});
        update = eventSystem != nullptr ? ScriptingClassFindMethod(ScriptingObjectGetClass(eventSystem), "Update", 0) : nullptr;
        return update != nullptr &&
               UITest::Unbox<int>(UITest::CallOk("EventSystemFrameScenarios", "CollectRects", {UITest::Wrap(canvas)})) == kGraphics;
    }
};

// The finger sweeps across the grid, one step a frame, so the hovered graphic keeps changing.
float SweepX(int64_t frame)
{
    return 1.0f + float(frame % (UITest::kScreenWidth - 2));
}

// One event system update per frame with a finger moving over the canvas (the engine's touch
// ageing is outside the timed part), against the 100 rectangle tests alone in the same run.
void BM_EventSystemFrame(benchmark::State& state)
{
    {
        EventSystemScene scene;
        ScriptingMethod* containsAll = UITest::Method("EventSystemFrameScenarios", "ContainsAll", 2);
        if (!scene.Build() || containsAll == nullptr)
        {
            state.SkipWithError("the benchmark scene could not be built");
            return;
        }
        UITest::TouchBegin(0, 1.0f, 240.0f);
        UITest::StepFrames(3);
        // Frames in batch mode draw nothing: the overlay canvas places its graphics as drawing it
        // would, and one of them must then be under the finger.
        scene.canvasComponent->UpdateCanvas();
        float startX = 1.0f, startY = 240.0f;
        if (UITest::CallText("GraphicRaycasterScenarios", "Raycast", {UITest::Wrap(scene.canvas), &startX, &startY}) == "-")
        {
            state.SkipWithError("no graphic under the finger");
            return;
        }

        using Clock = std::chrono::steady_clock;
        double frameSeconds = 0.0, containsSeconds = 0.0;
        size_t frameBytes = 0;
        int64_t frame = 0;
        float y = float(UITest::kScreenHeight) * 0.5f;
        for (auto _ : state)
        {
            float x = SweepX(frame++);
            UITest::TouchMove(0, x, y);
            AgeTouchesAndUpdateInput();
            void* containsArguments[] = {&x, &y};

            ScriptingException* exception = nullptr;
            const size_t bytesBefore = GC_get_total_bytes();
            const Clock::time_point start = Clock::now();
            ScriptingMethodInvoke(scene.update, scene.eventSystem, nullptr, &exception);
            const Clock::time_point middle = Clock::now();
            frameBytes += GC_get_total_bytes() - bytesBefore;
            ScriptingMethodInvoke(containsAll, nullptr, containsArguments, &exception);
            const Clock::time_point end = Clock::now();
            if (exception != nullptr)
            {
                state.SkipWithError("a managed call threw");
                break;
            }
            const double seconds = std::chrono::duration<double>(middle - start).count();
            frameSeconds += seconds;
            containsSeconds += std::chrono::duration<double>(end - middle).count();
            state.SetIterationTime(seconds);
        }
        UITest::TouchEnd(0, 1.0f, 240.0f);
        UITest::StepFrames(2);
        if (frame > 0 && containsSeconds > 0.0)
        {
            state.counters["vs_100_contains"] = frameSeconds / containsSeconds;
            state.counters["managed_bytes_per_frame"] = double(frameBytes) / double(frame);
        }
    }
}
BENCHMARK(BM_EventSystemFrame)->Name("event system frame")->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

// The host boots once for every run of the row.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!UITest::StartHost())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    UITest::StopHost();
    return 0;
}
