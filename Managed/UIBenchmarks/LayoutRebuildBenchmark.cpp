#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>

#include "Managed/UITests/UILibraryTestSupport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ObjectModel/RectTransform.h"

// Bytes the managed heap has handed out since start-up (see the event system frame row).
extern "C" size_t GC_get_total_bytes(void);

namespace
{
const int kChildren = 100;

bool Invoke(ScriptingMethod* method)
{
    ScriptingException* exception = nullptr;
    ScriptingMethodInvoke(method, nullptr, nullptr, &exception);
    return exception == nullptr;
}

// Each frame the group is marked dirty and the engine's will-render call runs the registry, whose
// layout stage rebuilds it (all four passes); against the same 200 placements made by direct
// calls in the same run. The managed bytes are counted over the rebuild alone: marking boxes the
// queued rebuilder, as any change that requests a rebuild does.
void BM_LayoutRebuild(benchmark::State& state)
{
    UITest::SceneFixture scene;
    RectTransform* group = scene.MakeRect("group");
    group->SetSizeDelta(Vector2f(300.0f, 2600.0f));
    for (int i = 0; i < kChildren; ++i)
        scene.MakeRect("child", group);
    ScriptingMethod* dirty = UITest::Method("LayoutRebuildScenarios", "Dirty", 0);
    ScriptingMethod* placeDirect = UITest::Method("LayoutRebuildScenarios", "PlaceDirect", 0);
    ScriptingMethod* willRender = FindScriptingMethod("ZolvaEngine.dll", "ZolvaEngine", "Canvas", "SendWillRenderCanvases");
    if (dirty == nullptr || placeDirect == nullptr || willRender == nullptr ||
        UITest::Unbox<int>(UITest::CallOk("LayoutRebuildScenarios", "Build", {UITest::Wrap(group)})) != kChildren)
    {
        state.SkipWithError("the benchmark scene could not be built");
        return;
    }
    UITest::StepFrames(2);
    UITest::CallOk("LayoutRebuildScenarios", "RecordPlacement");

    using Clock = std::chrono::steady_clock;
    double rebuildSeconds = 0.0, directSeconds = 0.0;
    size_t rebuildBytes = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        bool ok = Invoke(dirty);
        const size_t bytesBefore = GC_get_total_bytes();
        ok = ok && Invoke(willRender);
        rebuildBytes += GC_get_total_bytes() - bytesBefore;
        const Clock::time_point middle = Clock::now();
        ok = ok && Invoke(placeDirect);
        const Clock::time_point end = Clock::now();
        if (!ok)
        {
            state.SkipWithError("a managed call threw");
            break;
        }
        const double seconds = std::chrono::duration<double>(middle - start).count();
        rebuildSeconds += seconds;
        directSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(seconds);
        ++frames;
    }
    if (frames > 0 && directSeconds > 0.0)
    {
        state.counters["vs_direct_placement"] = rebuildSeconds / directSeconds;
        state.counters["managed_bytes_per_rebuild"] = double(rebuildBytes) / double(frames);
    }
}
BENCHMARK(BM_LayoutRebuild)->Name("layout rebuild")->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
