// A 512 x 512 output of a procedural material generated through the procedural system (the input
// change and request queued, computed on its thread, uploaded by the update) against rendering
// the same linked handle with the kit and uploading its pixels directly, in the same run.
#include <benchmark/benchmark.h>

#include "Platform/ProceduralKit/ProceduralRenderer.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Procedural/ProceduralLinking.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralSystem.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ProceduralGraphSupport.h"
#include "Runtime/Textures/Texture2D.h"

using namespace ProceduralKit;

namespace
{
// A 512 x 512 checker tinted by the "tint" input.
std::vector<uint8_t> TintedCheckerPackage()
{
    Prototype prototype;
    prototype.name = "Tinted";
    // The size input holds exponents: 9 and 9 give 512 x 512, as 2 to the 9th is 512. The tint
    // names output 100 as the one it alters.
    prototype.inputs = {GraphInput(1, "$outputsize", 8, {9, 9}), GraphInput(2, "tint", 3, {}, {100})};
    Node checker = GraphNode(kNodeChecker);
    checker.parameters[0] = 4;
    // Nodes refer to each other by position: node 2 multiplies the checker (0) by the input value
    // (1), and output 100 is taken from node 2.
    prototype.nodes = {checker, GraphNode(kNodeInputValue, {}, 2), GraphNode(kNodeMultiply, {0, 1})};
    prototype.outputs = {{100, "tinted", 2}};
    Package package;
    package.prototypes = {prototype};
    return WritePackage(package);
}

// Builds by hand an archive, a material and its texture, and links them, so both benchmarks
// measure the same graph. The identifiers and types must agree with those in TintedCheckerPackage.
struct Scene
{
    SubstanceArchive* archive = nullptr;
    ProceduralMaterial* material = nullptr;
    ProceduralTexture* texture = nullptr;

    Scene()
    {
        archive = static_cast<SubstanceArchive*>(Object::Produce(kSubstanceArchiveClassID, 0, kMemBaseObject, kCreateObjectDefault));
        const std::vector<uint8_t> package = TintedCheckerPackage();
        archive->SetPackageData(package.data(), package.size());
        material = static_cast<ProceduralMaterial*>(Object::Produce(kProceduralMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
        material->SetPrototypeName("Tinted");
        material->SetPackage(archive);
        texture = static_cast<ProceduralTexture*>(Object::Produce(kProceduralTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->SetFormat(ProceduralTexture::kFormatRaw);
        texture->UpdateTextureFormat();
        // Both halves hold 100. The direct benchmark truncates this to 32 bits and gets 100, the
        // identifier of the package's output.
        texture->SetSubstanceTextureUID(uint64_t(100) << 32 | 100);
        texture->SetOwner(material);
        material->GetTextures().push_back(texture);
        const char* names[2] = {"$outputsize", "tint"};
        for (uint32_t i = 0; i < 2; ++i)
        {
            SubstanceInput input;
            input.name = names[i];
            input.internalType = i == 0 ? 8 : 3;
            // Yields identifiers 1 and 2, matching the graph's inputs in the same order.
            input.internalIdentifier = i + 1;
            input.alteredTexturesUID = {100};
            input.value.scalar[0] = input.value.scalar[1] = i == 0 ? 9.0f : 1.0f;
            material->GetInputs().push_back(input);
        }
        // Comes last, when the package, the texture and the inputs are all attached to the
        // material.
        LinkProceduralMaterials({material});
    }
    ~Scene()
    {
        // The direct benchmark creates no system, hence the test. Where there is one, it must hear
        // of the material before the material is destroyed.
        if (ProceduralSystem* system = GetProceduralSystem())
            system->NotifyMaterialDestroyed(material);
        // Linked data goes while the material still exists; then the texture goes before its
        // owner, and the archive last.
        material->ReleaseLinkedData();
        DestroySingleObject(texture);
        DestroySingleObject(material);
        DestroySingleObject(archive);
    }
};

void BM_Procedural512ThroughTheSystem(benchmark::State& state)
{
    CreateProceduralSystem();
    ProceduralSystem& system = *GetProceduralSystem();
    {
        // The inner block ends the scene before the system is destroyed, since the scene's
        // destructor notifies the system.
        Scene scene;
        float shade = 0.0f;
        for (auto _ : state)
        {
            SubstanceValue tint;
            // Steps by 0.1 and starts again at 0.1 once past 0.9, so every iteration asks for a
            // tint different from the previous one.
            shade = shade > 0.9f ? 0.1f : shade + 0.1f;
            tint.scalar[0] = tint.scalar[1] = tint.scalar[2] = tint.scalar[3] = shade;
            system.QueueInput(scene.material, "tint", tint);
            system.QueueProcessing(scene.material);
            // Update has to be called repeatedly from here until the result is uploaded. The sleep
            // yields to the computing thread, and its length is part of the measured time.
            while (system.HasWork())
            {
                system.Update(false);
                Thread::Sleep(0.0001);
            }
        }
    }
    DestroyProceduralSystem();
}

void BM_Procedural512KitDirect(benchmark::State& state)
{
    RenderContext* context = nullptr;
    RenderContextInit(&context, nullptr, kRenderDeviceCode, 0);
    // Both callbacks are set before the context is used, so pixels the kit allocates can be
    // released below with FreeForProceduralKit.
    RenderContextSetCallback(context, kSlotMalloc, reinterpret_cast<void*>(&AllocateForProceduralKit));
    RenderContextSetCallback(context, kSlotFree, reinterpret_cast<void*>(&FreeForProceduralKit));
    // Has to precede the scene, whose constructor links the material and so prepares the render
    // handle.
    SetProceduralRenderContext(context);
    {
        Scene scene;
        RenderHandle* handle = scene.material->GetHandle();
        const uint32_t uid = uint32_t(scene.texture->GetSubstanceTextureUID());
        float shade = 0.0f;
        for (auto _ : state)
        {
            shade = shade > 0.9f ? 0.1f : shade + 0.1f;
            const float tint[4] = {shade, shade, shade, shade};
            // Input 1 is the tint, addressed by the internal index from linking rather than by its
            // identifier 2. The order matters: push the value, request the output, start, then
            // take the result.
            RenderHandlePushInput(handle, kPushValue, scene.material->GetInputs()[1].internalIndex, 3, tint, nullptr);
            RenderHandlePushOutputs(handle, kPushOutputsRender, &uid, 1, nullptr);
            RenderHandleStart(handle, 0);
            OutputData output{};
            RenderHandleTakeOutputs(handle, kOutputsByUID, uid, 1, &output);
            ProceduralOutputRecord record{};
            record.pixels = output.pixels;
            record.width = output.width;
            record.height = output.height;
            record.mipCount = output.mipCount;
            scene.texture->UploadProceduralOutput(record);
            // The taken pixels belong to this loop. They are freed after the upload has read them,
            // and keeping them would grow memory with every iteration.
            FreeForProceduralKit(output.pixels);
        }
    }
    // The scene and its handle are gone by now. The global pointer is cleared before the release
    // so that it never refers to a released context.
    SetProceduralRenderContext(nullptr);
    RenderContextRelease(context);
}
} // namespace

BENCHMARK(BM_Procedural512KitDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time is needed because the rendering happens on another thread, which the main thread's CPU
// time would not show.
BENCHMARK(BM_Procedural512ThroughTheSystem)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    Thread::InitMainThreadID();
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    // Covers the classes the scene creates, together with the base and related classes they rely
    // on.
    StartTestEngineClasses([] {
        EditorExtension::InstallClassCallbacks();
        NamedObject::InstallClassCallbacks();
        Texture::InstallClassCallbacks();
        Texture2D::InstallClassCallbacks();
        Shader::InstallClassCallbacks();
        Material::InstallClassCallbacks();
        ProceduralMaterial::InstallClassCallbacks();
        ProceduralTexture::InstallClassCallbacks();
        SubstanceArchive::InstallClassCallbacks();
    });
    TestGfxDevice device;
    SetGfxDevice(&device);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The device is a local of main, so the global pointer is cleared before it goes out of scope.
    SetGfxDevice(nullptr);
    StopTestEngineClasses();
    RuntimeInitCallbacks::ExecuteCleanup();
    return 0;
}
