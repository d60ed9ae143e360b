// Refilling a 4,000-vertex quad mesh every frame, as text and canvas geometry is rebuilt (resize,
// write positions, colours and uvs, set the quad indices, upload), against copying the same
// vertex and index bytes into device buffers in the same run, on the GLES device (Mesa, headless
// EGL). The goal is a refill within 3x of the copy.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>

#include "Platform/EGL/HeadlessGLESContext.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/Serialization/Tests/TestEngine.h"

namespace
{
const uint32_t kVertices = 4000;
// The same mask sizes the vertex layout and marks the channels changed, so a channel added here
// must also be written in the refill loop and counted in the stride.
const uint32_t kChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
// position, colour, uv
const uint32_t kStride = 24;

GfxDeviceGLES* s_Device = nullptr;

// Index i simply names vertex i: four consecutive vertices make a quad, 1,000 quads in all.
std::vector<uint16_t> QuadIndices()
{
    std::vector<uint16_t> indices(kVertices);
    for (uint32_t i = 0; i < kVertices; ++i)
        indices[i] = uint16_t(i);
    return indices;
}

void RefillMesh(benchmark::State& state)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->MarkDynamic();
    const std::vector<uint16_t> indices = QuadIndices();
    // The frame number moves every quad along x, so each iteration uploads different positions.
    uint32_t frame = 0;
    for (auto _ : state)
    {
        // The resize is repeated each frame although the size stays the same, as its cost is part
        // of a rebuild. The channel views are fetched again after it, since they point into the
        // storage it manages.
        mesh->ResizeVertices(kVertices, kChannels);
        StridedChannel<Vector3f> positions = mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
        StridedChannel<ColorRGBA32> colors = mesh->GetStridedChannel<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4);
        StridedChannel<Vector2f> uvs = mesh->GetStridedChannel<Vector2f>(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            // The integer division gives a quad's four vertices the same base, and the two low
            // bits of v choose the corner. Vertex 6 in frame 0 lands at (1, 0, 1).
            positions.At(v) = Vector3f(float(v / 4 + frame), float(v & 1), float(v >> 1 & 1));
            // The green value wraps every 256 vertices, so vertex 260 gets 4.
            colors.At(v) = ColorRGBA32(255, uint8_t(v), 128, 255);
            uvs.At(v) = Vector2f(float(v & 1), float(v >> 1 & 1));
        }
        // The writes above went straight into vertex memory, so the mesh has to be told which
        // channels changed before it uploads.
        mesh->SetChannelsDirty(kChannels, false);
        mesh->SetIndices16(indices.data(), kVertices, 0, kPrimitiveQuads);
        mesh->UploadToGpu();
        ++frame;
    }
    DestroySingleObject(mesh);
}

void CopyMeshBytes(benchmark::State& state)
{
    // This matches the refill's data size: 4,000 x 24 = 96,000 vertex bytes, with 8,000 index
    // bytes below.
    std::vector<uint8_t> vertices(size_t(kVertices) * kStride, 0x3C);
    const std::vector<uint16_t> indices = QuadIndices();
    // The buffers are created outside the loop, so the timed part is just the two updates into
    // existing buffers.
    VertexBuffer* vertexBuffer = s_Device->CreateVertexBuffer();
    IndexBuffer* indexBuffer = s_Device->CreateIndexBuffer();
    for (auto _ : state)
    {
        s_Device->UpdateVertexBuffer(vertexBuffer, 1, 0, int(vertices.size()), vertices.data());
        s_Device->UpdateIndexBuffer(indexBuffer, 1, 0, int(indices.size() * 2), indices.data());
    }
    s_Device->DeleteVertexBuffer(vertexBuffer);
    s_Device->DeleteIndexBuffer(indexBuffer);
}
}

BENCHMARK(RefillMesh)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyMeshBytes)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    StartTestEngineClasses([] {
        EditorExtension::InstallClassCallbacks();
        NamedObject::InstallClassCallbacks();
        Mesh::InstallClassCallbacks();
    });

    HeadlessGLESContext context;
    // The context must be current on this thread before the device is created, because GLES calls
    // act on the current context.
    if (!context.Create(3) || !context.MakeCurrent())
    {
        fprintf(stderr, "no headless GLES context: %s\n", context.GetFailureReason().c_str());
        return 1;
    }
    SetGfxShellInterface(nullptr);
    s_Device = CreateGfxDeviceGLES(kGfxLevelESLast);
    if (s_Device == nullptr)
        return 1;
    // The mesh row reaches the device through this global setting and the copy row through the
    // static pointer; both use the same device.
    SetGfxDevice(s_Device);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Teardown runs in reverse: the global pointer is cleared before the device is deleted, and
    // the device goes while its context still exists, since releasing GLES objects needs one.
    SetGfxDevice(nullptr);
    ZOLVA_DELETE(s_Device, kMemGfxDevice);
    context.Destroy();
    StopTestEngineClasses();
    RuntimeInitCallbacks::ExecuteCleanup();
    return 0;
}
