// Reading a file of plain meshes (64 meshes of 4,096 vertices with positions, normals and texture
// coordinates, 8,190 triangles and a skin each) into mesh objects through the native stream
// reader, against copying the same bytes out of the same blocks in the same run. The goal is the
// mesh read at least half as fast as the raw copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"

namespace
{
constexpr int kMeshCount = 64;
constexpr uint32_t kSide = 64;

Mesh* MakeGridMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName("grid");
    const uint32_t count = kSide * kSide;
    // Shifts bind tighter than the or, so this joins three single-bit channel masks. The resize
    // comes before the channel views are taken, because it sets which channels exist and how many
    // vertices they cover.
    mesh->ResizeVertices(count, 1u | 1u << kShaderChannelNormal | 1u << kShaderChannelTexCoord0);
    const StridedChannel<Vector3f> positions = mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    const StridedChannel<Vector3f> normals = mesh->GetStridedChannel<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3);
    const StridedChannel<Vector2f> uvs = mesh->GetStridedChannel<Vector2f>(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    std::vector<BoneInfluence4> skin(count);
    for (uint32_t v = 0; v < count; ++v)
    {
        // Vertices run row by row: vertex 130 is at x 2, y 2, and its texture coordinate is 2 / 64
        // = 0.03125 on both axes.
        const float x = float(v % kSide), y = float(v / kSide);
        positions.At(v) = Vector3f(x, y, 0.0f);
        normals.At(v) = Vector3f(0.0f, 0.0f, -1.0f);
        uvs.At(v) = Vector2f(x / kSide, y / kSide);
        // Full weight on a single bone, with bones 0 to 3 taken in turn; the other three
        // influences weigh nothing.
        skin[v] = BoneInfluence4{{1, 0, 0, 0}, {int32_t(v % 4), 0, 0, 0}};
    }
    std::vector<uint16_t> indices;
    // Both loops stop one short of the side, since a cell needs a neighbour to the right and
    // above. That gives 63 x 63 cells of two triangles, 7,938 triangles or 23,814 indices.
    for (uint32_t y = 0; y + 1 < kSide; ++y)
        for (uint32_t x = 0; x + 1 < kSide; ++x)
        {
            // The first cell has corners 0, 1, 64 and 65 and yields triangles 0, 64, 1 and 1, 64,
            // 65, which share an edge and wind the same way. The highest index is 4,095, so a side
            // above 256 would no longer fit 16 bits.
            const uint16_t a = uint16_t(y * kSide + x), b = uint16_t(a + 1), c = uint16_t(a + kSide), d = uint16_t(c + 1);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    mesh->SetIndices16(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles);
    mesh->SetBoneWeights(skin.data(), count);
    mesh->RecalculateBounds();
    return mesh;
}

// The written meshes, back to back in the writer's blocks.
struct MeshFile
{
    BlockMemoryCacheWriter memory{kMemSerialization};
    size_t length = 0;
};

// Benchmark functions receive only their state, so main passes the file through this pointer,
// which is set just while the benchmarks run.
MeshFile* s_File = nullptr;

void ReadPlainMeshes(benchmark::State& state)
{
    // The objects are made once outside the timed loop and read into again on every iteration, so
    // object creation is not measured.
    std::vector<Mesh*> meshes(kMeshCount);
    for (Mesh*& mesh : meshes)
        mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    MemoryCacherReadBlocks cacher(s_File->memory.GetCacheBlocks(), s_File->length, BlockMemoryCacheWriter::kBlockSize);
    for (auto _ : state)
    {
        // A fresh reader starts each iteration at offset 0. The meshes lie back to back with no
        // index between them, so each read must consume exactly what one write produced for the
        // next to start in the right place.
        NativeStreamReader reader(0, kMemBaseObject);
        reader.GetCacheReader().InitRead(cacher, 0, s_File->length);
        for (Mesh* mesh : meshes)
            mesh->TransferRead(reader);
        benchmark::DoNotOptimize(meshes.back()->GetVertexCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s_File->length));
    for (Mesh* mesh : meshes)
        DestroySingleObject(mesh);
}

void CopyRawBytes(benchmark::State& state)
{
    std::vector<uint8_t> destination(s_File->length);
    MemoryCacherReadBlocks cacher(s_File->memory.GetCacheBlocks(), s_File->length, BlockMemoryCacheWriter::kBlockSize);
    for (auto _ : state)
    {
        // The reader is set up as in the mesh row, so that cost is in both and the difference is
        // the work of building meshes from the bytes.
        NativeStreamReader reader(0, kMemBaseObject);
        reader.GetCacheReader().InitRead(cacher, 0, s_File->length);
        reader.ReadDirect(destination.data(), destination.size());
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s_File->length));
}
} // namespace

BENCHMARK(ReadPlainMeshes)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyRawBytes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    // The class must be registered before the classes are initialized, and both must be done
    // before a mesh is produced.
    Object::RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
    Object::InitializeAllClasses();
    {
        // The scope ends the file's life before the engine clean-up below, but after the last
        // benchmark that reads its blocks.
        MeshFile file;
        Mesh* mesh = MakeGridMesh();
        NativeStreamWriter writer(0);
        writer.GetCacheWriter().InitWrite(file.memory);
        // One mesh is written 64 times, so all records in the file have the same content.
        for (int i = 0; i < kMeshCount; ++i)
            mesh->TransferWrite(writer);
        writer.GetCacheWriter().CompleteWriting();
        // The length is taken once writing is complete; it bounds every later read and sizes the
        // raw copy's destination.
        file.length = file.memory.GetFileLength();
        DestroySingleObject(mesh);
        s_File = &file;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        s_File = nullptr;
    }
    RuntimeInitCallbacks::ExecuteCleanup();
    return 0;
}
