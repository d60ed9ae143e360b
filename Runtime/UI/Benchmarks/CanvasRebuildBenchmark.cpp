// A canvas rebuild as the game's screens make it: 200 text elements of 16 characters (12,800
// vertices, one font material and texture), one element changed before each rebuild. Measured
// against a plain loop that transforms and copies the same vertices once, in the same run: the
// goal is a rebuild (sorting, batching, the mesh and its indices included) within 2.5x of it.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Text/UIVertex.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/CanvasBatchBuilder.h"
#include "Runtime/UI/Tests/UITestSupport.h"

namespace
{
// 200 elements of 16 characters with 4 vertices each make the 12,800 vertices that both benchmarks
// process.
const int kElements = 200;
const int kCharacters = 16;
const int kVerticesPerElement = kCharacters * 4;

// Test data shared by both benchmarks, though each builds its own instance. The records point into
// vertices, so that vector must not be resized once they are filled.
struct TextCanvas
{
    // output takes its size from vertices, which works because vertices is declared first and
    // members are initialized in declaration order.
    TextCanvas() : vertices(size_t(kElements) * kVerticesPerElement),
                   output(vertices.size())
    {
        texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        records.resize(kElements);
        for (int e = 0; e < kElements; ++e)
        {
            UIVertex* quads = &vertices[size_t(e) * kVerticesPerElement];
            for (int c = 0; c < kCharacters; ++c)
            {
                const float x = 10.0f * float(c);
                // Characters start 10 units apart and are 9 wide, so the last one ends at 159,
                // inside the 160-wide rectangle given to the record below.
                const Vector2f corners[4] = {{x, 0}, {x, 20}, {x + 9, 20}, {x + 9, 0}};
                for (int k = 0; k < 4; ++k)
                {
                    quads[c * 4 + k].position = Vector3f(corners[k].x, corners[k].y, 0);
                    quads[c * 4 + k].uv0 = Vector2f(corners[k].x / 256.0f, corners[k].y / 256.0f);
                }
            }
            // Elements stand in rows of ten; element 23 starts at (510, 50). With rectangles of
            // 160 x 20 this leaves gaps of 10 and 5 units, so no two overlap.
            const Vector3f origin(170.0f * float(e % 10), 25.0f * float(e / 10), 0.0f);
            CanvasElementRecord& record = records[size_t(e)];
            record.material = 5;
            record.texture = texture->GetInstanceID();
            record.orderIndex = e;
            record.matrix.SetTranslate(origin);
            record.canvasRect = Rectf(origin.x, origin.y, 160.0f, 20.0f);
            record.color = ColorRGBA(0.2f, 0.4f, 0.9f, 1.0f);
            record.vertices = quads;
            record.vertexCount = kVerticesPerElement;
        }
    }
    ~TextCanvas()
    {
        meshes.clear();
        DestroySingleObject(texture);
    }

    Texture2D* texture;
    std::vector<UIVertex> vertices;
    std::vector<UIVertex> output;
    std::vector<CanvasElementRecord> records;
    CanvasBatchMeshes meshes;
};

void RebuildTextCanvas(benchmark::State& state)
{
    TextCanvas canvas;
    int changed = 0;
    for (auto _ : state)
    {
        CanvasElementRecord& record = canvas.records[size_t(changed++ % kElements)];
        // Green goes from 0.4 to 0.75, then alternates between 0.25 and 0.75, so every visit to an
        // element really changes its colour.
        record.color.g = record.color.g > 0.5f ? 0.25f : 0.75f;
        // The same meshes object is passed each time, so iterations after the first rebuild into
        // existing output.
        CanvasBatchBuilder::BuildBatches(canvas.records.data(), kElements, canvas.meshes, 1.0f);
        benchmark::ClobberMemory();
    }
    // Counts all vertices, not just those of the changed element, so the rate compares directly
    // with the plain loop.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(canvas.vertices.size()));
}

void TransformAndCopyOnce(benchmark::State& state)
{
    TextCanvas canvas;
    for (auto _ : state)
    {
        // Writing starts over at the front in each iteration; the records together hold exactly as
        // many vertices as output has room for.
        UIVertex* out = canvas.output.data();
        for (const CanvasElementRecord& record : canvas.records)
        {
            const Matrix4x4f& m = record.matrix;
            for (int v = 0; v < record.vertexCount; ++v)
            {
                const UIVertex& in = record.vertices[v];
                out->position = m.MultiplyPoint3(in.position);
                out->normal = m.MultiplyVector3(in.normal);
                // Only x, y and z form a direction to transform; w is carried over unchanged.
                const Vector3f tangent = m.MultiplyVector3(Vector3f(in.tangent.x, in.tangent.y, in.tangent.z));
                out->tangent = Vector4f(tangent.x, tangent.y, tangent.z, in.tangent.w);
                out->color = in.color;
                out->uv0 = in.uv0;
                out->uv1 = in.uv1;
                ++out;
            }
        }
        // Nothing reads output, so without these two calls the compiler could drop the stores
        // being timed.
        benchmark::DoNotOptimize(canvas.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(canvas.vertices.size()));
}
} // namespace

BENCHMARK(RebuildTextCanvas)->Unit(benchmark::kMicrosecond);
BENCHMARK(TransformAndCopyOnce)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The classes must be running before the benchmarks, because each one produces a Texture2D,
    // and must stop only after those local canvases are gone.
    StartUIClasses();
    benchmark::RunSpecifiedBenchmarks();
    StopUIClasses();
    benchmark::Shutdown();
    return 0;
}
