// CPU cost of one GUI frame of a behaviour whose OnGUI lays out 50 labels in a vertical group (its
// layout event, then its repaint) against a behaviour drawing the same 50 labels at fixed rects
// (its repaint alone, as the dispatcher runs a behaviour without automatic layout), in the same
// run, on a device whose draws do no GPU work, so that the engine's own cost is what is compared.
// The labels measure and draw with the built game bundle's default skin and font through the text
// module. The goal is the layout within 3x of the fixed rects, with no managed allocation outside
// the layout event.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/ImmediateGUI/GUIDispatcher.h"
#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/ImmediateGUI/ImmediateGUIRegistration.h"
#include "Runtime/ImmediateGUI/ScriptBindings/Tests/GUIBundleResourcesHost.h"
#include "Runtime/ImmediateGUI/ScriptBindings/Tests/GUIProcessClasses.h"
#include "Runtime/ImmediateGUI/ScriptGUI/ScriptGUIRegistration.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/Tests/ManagedTestHost.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/TexturesRegistration.h"

// Bytes the managed heap has handed out since start-up, freed or not (see the UI library's rows).
extern "C" size_t GC_get_total_bytes(void);
// The collections so far (generation 0 is the whole heap for this collector).
extern "C" int mono_gc_collection_count(int generation);

namespace
{
const int kLabels = 50;

// Counts the draws and keeps none of them.
class CountingDevice : public MemoryGfxDevice
{
public:
    void DrawBuffers(IndexBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int, VertexDeclaration*,
                     const ChannelAssigns&) override
    {
        ++drawBuffersCalls;
    }
};

CountingDevice* s_Device = nullptr;
ScriptingImage* s_ScriptsImage = nullptr;

MonoBehaviour* AddScript(GameObject& gameObject, const char* className)
{
    ScriptingClass* klass = ScriptingClassFromName(s_ScriptsImage, "GUIBenchmarks", className);
    std::string error;
    Component* component = klass != nullptr ? AddComponent(gameObject, kMonoBehaviourClassID, klass, &error) : nullptr;
    if (component == nullptr)
        fprintf(stderr, "%s could not be added: %s\n", className, error.c_str());
    return static_cast<MonoBehaviour*>(component);
}

// Binds the managed current event to the GUI state's current record, as the dispatcher does.
bool MakeMasterEventCurrent(ScriptingImage* engine)
{
    ScriptingClass* klass = ScriptingClassFromName(engine, "ZolvaEngine", "Event");
    ScriptingMethod* method = klass != nullptr ? ScriptingClassFindMethod(klass, "Internal_MakeMasterEventCurrent", 0) : nullptr;
    ScriptingException* exception = nullptr;
    if (method != nullptr)
        ScriptingMethodInvoke(method, nullptr, nullptr, &exception);
    return method != nullptr && exception == nullptr;
}

struct LabelColumns
{
    GameObject* gameObject = nullptr;
    MonoBehaviour* layout = nullptr;
    MonoBehaviour* fixed = nullptr;

    bool Build()
    {
        gameObject = CreateGameObjectWithTransform("columns");
        layout = AddScript(*gameObject, "LayoutLabelColumn");
        fixed = AddScript(*gameObject, "FixedLabelColumn");
        return layout != nullptr && fixed != nullptr;
    }

    ~LabelColumns()
    {
        if (gameObject != nullptr)
            DestroyObjectImmediately(gameObject, false);
    }
};

LabelColumns* s_Columns = nullptr;

void SetEventType(int type)
{
    GetGUIState().GetCurrentEvent()->type = type;
}

void BM_LayoutLabelsAgainstFixedRects(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    MonoBehaviour& layout = *s_Columns->layout;
    MonoBehaviour& fixed = *s_Columns->fixed;
    double layoutSeconds = 0.0, layoutEventSeconds = 0.0, fixedSeconds = 0.0;
    size_t layoutEventBytes = 0, repaintBytes = 0, fixedBytes = 0;
    int layoutDraws = 0, fixedDraws = 0;
    int64_t frames = 0;
    // A first frame starts the scripts, makes the fixed column's contents and fills the text cache.
    SetEventType(InputEvent::kLayout);
    layout.DoGUI(1, 0);
    SetEventType(InputEvent::kRepaint);
    layout.DoGUI(1, 0);
    fixed.DoGUI(0, 0);
    const int collectionsBefore = mono_gc_collection_count(0);
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        SetEventType(InputEvent::kLayout);
        const size_t beforeLayout = GC_get_total_bytes();
        layout.DoGUI(1, 0);
        const size_t beforeRepaint = GC_get_total_bytes();
        const Clock::time_point repaint = Clock::now();
        SetEventType(InputEvent::kRepaint);
        const int drawsBefore = s_Device->drawBuffersCalls;
        layout.DoGUI(1, 0);
        const size_t afterRepaint = GC_get_total_bytes();
        const Clock::time_point middle = Clock::now();
        const int drawsBetween = s_Device->drawBuffersCalls;
        fixed.DoGUI(0, 0);
        const size_t afterFixed = GC_get_total_bytes();
        const Clock::time_point end = Clock::now();

        layoutEventBytes += beforeRepaint - beforeLayout;
        repaintBytes += afterRepaint - beforeRepaint;
        fixedBytes += afterFixed - afterRepaint;
        layoutDraws += drawsBetween - drawsBefore;
        fixedDraws += s_Device->drawBuffersCalls - drawsBetween;
        const double seconds = std::chrono::duration<double>(middle - start).count();
        layoutSeconds += seconds;
        layoutEventSeconds += std::chrono::duration<double>(repaint - start).count();
        fixedSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(seconds);
        ++frames;
    }
    if (frames == 0)
        return;
    const int collections = mono_gc_collection_count(0) - collectionsBefore;
    // A label that measured or drew nothing would make the row meaningless.
    if (layoutDraws != fixedDraws || fixedDraws < kLabels * frames)
    {
        state.SkipWithError("the two columns did not draw every label");
        return;
    }
    state.counters["vs_fixed_rects"] = layoutSeconds / fixedSeconds;
    state.counters["draws_per_frame"] = double(layoutDraws) / double(frames);
    state.counters["us_layout_event"] = layoutEventSeconds * 1e6 / double(frames);
    state.counters["us_layout_repaint"] = (layoutSeconds - layoutEventSeconds) * 1e6 / double(frames);
    state.counters["us_fixed_rects"] = fixedSeconds * 1e6 / double(frames);
    state.counters["managed_bytes_layout_event"] = double(layoutEventBytes) / double(frames);
    state.counters["managed_bytes_repaint"] = double(repaintBytes) / double(frames);
    state.counters["managed_bytes_fixed_rects"] = double(fixedBytes) / double(frames);
    // What the layout event's garbage costs depends on how often it makes the collector run.
    state.counters["collections_per_1000_frames"] = double(collections) * 1000.0 / double(frames);
}
BENCHMARK(BM_LayoutLabelsAgainstFixedRects)->Name("50 layout labels vs fixed rects")->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The device outlives every object, so that textures and buffers are released through it.
    CountingDevice device;
    SetGfxDevice(&device);
    s_Device = &device;
    StartGUIProcessClasses();
    RegisterTestScriptBindings({&RegisterMono, &RegisterPlayer, &RegisterTextures, &RegisterShaders, &RegisterMeshes,
                                &RegisterCameras, &RegisterNetworking, &RegisterImmediateGUI});
    MonoManager* manager = StartManagedTestRuntime(ZOLVA_MANAGED_DIR, {"ZolvaEngine.dll", "GUIBenchmarks.dll"});
    ScriptingImage* engine = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "ZolvaEngine.dll");
    s_ScriptsImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "GUIBenchmarks.dll");
    int status = 1;
    if (manager != nullptr && engine != nullptr && s_ScriptsImage != nullptr)
    {
        OpenGUIBundleResources(ZOLVA_BUNDLE_DATA_DIR, manager);
        InitializeScreenManager();
        GetScreenManager().SetCurrentSize(1024, 768);
        TextRenderingModule_Initialize(nullptr);
        RegisterScriptGUI();
        GUIDispatcher::Initialize();
        {
            LabelColumns columns;
            if (MakeMasterEventCurrent(engine) && columns.Build())
            {
                s_Columns = &columns;
                benchmark::RunSpecifiedBenchmarks();
                s_Columns = nullptr;
                status = 0;
            }
        }
        GUIDispatcher::Cleanup();
        TextRenderingModule_Cleanup(nullptr);
        CleanupScreenManager();
        CloseGUIBundleResources();
        StopManagedTestRuntime(manager);
        DestroyGUIBundleResources();
    }
    else
        StopManagedTestRuntime(manager);
    StopGUIProcessClasses();
    s_Device = nullptr;
    SetGfxDevice(nullptr);
    benchmark::Shutdown();
    return status;
}
