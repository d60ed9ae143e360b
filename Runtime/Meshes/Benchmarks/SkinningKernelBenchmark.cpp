// Skinning a 10,000-vertex mesh (4 bones per vertex, positions, normals and tangents, 40-byte
// vertices) with the kernel the deformation chooses, against the strided scalar kernel on the
// same record in the same run. The goal is the chosen kernel at least as fast as the scalar one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/VectorKernels.h"
#include "Runtime/Meshes/VertexData/SkinMeshInfo.h"

namespace
{
// Both scenes are built from these same constants, so the two kernels skin identical input and
// their times can be compared directly.
const int kVertices = 10000;
const int kBones = 4;
// Ten floats per vertex: position at byte 0, normal at 12 and a four-component tangent at 24,
// matching the offsets set in the record below.
const int kStride = 40;

// A ring of vertices, each weighing the four bones, and the four bones slightly rotated apart.
class SkinningScene
{
public:
    // The buffers are sized in floats, 10,000 * 40 / 4 = 100,000 each. Members are initialised in
    // declaration order, so m_Source has to stay declared before m_Destination, which reads its
    // size.
    SkinningScene() : m_Source(size_t(kVertices) * kStride / 4),
                      m_Destination(m_Source.size()),
                      m_Influences(kVertices)
    {
        for (int v = 0; v < kVertices; ++v)
        {
            float* vertex = m_Source.data() + size_t(v) * kStride / 4;
            const float angle = float(v) * 0.001f;
            const float values[10] = {std::cos(angle), std::sin(angle), float(v % 100) * 0.01f, std::cos(angle),
                                      std::sin(angle), 0.0f, -std::sin(angle), std::cos(angle), 0.0f, 1.0f};
            for (int i = 0; i < 10; ++i)
                vertex[i] = values[i];
            for (int k = 0; k < 4; ++k)
            {
                m_Influences[size_t(v)].weight[k] = 0.25f;
                // Vertex 5 gets bones 1, 2, 3 and 0; the four weights of 0.25 total 1.
                m_Influences[size_t(v)].boneIndex[k] = (v + k) % kBones;
            }
        }
        info = SkinMeshInfo::Allocate(kBones, 0);
        for (int b = 0; b < kBones; ++b)
        {
            info->skinMatrices[b].SetIdentity();
            // Elements 0, 1, 4 and 5 turn bone b by 0.1 * b radians about z, and element 12 moves
            // it b units along x. Bone 0 therefore stays the identity.
            info->skinMatrices[b].m_Data[0] = std::cos(0.1f * float(b));
            info->skinMatrices[b].m_Data[1] = std::sin(0.1f * float(b));
            info->skinMatrices[b].m_Data[4] = -std::sin(0.1f * float(b));
            info->skinMatrices[b].m_Data[5] = std::cos(0.1f * float(b));
            info->skinMatrices[b].m_Data[12] = float(b);
        }
        info->boneCount = kBones;
        info->bonesPerVertex = 4;
        // The record only points into the vectors, so none of them may be resized while it is in
        // use.
        info->boneWeights = m_Influences.data();
        info->source = reinterpret_cast<const uint8_t*>(m_Source.data());
        info->destination = reinterpret_cast<uint8_t*>(m_Destination.data());
        info->inputStride = info->outputStride = kStride;
        info->normalOffset = 12;
        info->tangentOffset = 24;
        info->hasNormals = info->hasTangents = true;
        info->vertexCount = kVertices;
    }
    // The destructor body runs before the members are destroyed, so the record goes while the
    // buffers it points into still exist.
    ~SkinningScene() { SkinMeshInfo::Release(info); }

    SkinMeshInfo* info;

private:
    std::vector<float> m_Source;
    std::vector<float> m_Destination;
    std::vector<BoneInfluence4> m_Influences;
};

void SkinWithChosenKernel(benchmark::State& state)
{
    // Built outside the timed loop, so filling the buffers does not count towards the result.
    SkinningScene scene;
    for (auto _ : state)
    {
        DeformSkinnedMesh(*scene.info);
        // With ClobberMemory, this makes the compiler treat the skinned vertices as read, so it
        // cannot drop the writes as unused.
        benchmark::DoNotOptimize(scene.info->destination);
        benchmark::ClobberMemory();
    }
    // Counting vertices rather than calls makes the report show vertices per second.
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void SkinWithScalarKernel(benchmark::State& state)
{
    SkinningScene scene;
    for (auto _ : state)
    {
        SkinVerticesGeneric(*scene.info, scene.info->source, scene.info->destination);
        benchmark::DoNotOptimize(scene.info->destination);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
} // namespace

BENCHMARK(SkinWithChosenKernel)->Unit(benchmark::kMicrosecond);
BENCHMARK(SkinWithScalarKernel)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
