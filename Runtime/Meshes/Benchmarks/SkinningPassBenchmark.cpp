// The per-frame skinning pass over 200 visible skinned renderers of 2,000 vertices each (4 bones
// per vertex, positions and normals) on the job workers through the device's geometry jobs,
// against the same deformations run one after another on one thread in the same run. The goal is
// the pass at least 4x faster with 8 workers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/VertexData/SkinMeshInfo.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/Tests/TestEngine.h"

namespace
{
const int kRenderers = 200;
// Has to fit a 16-bit index, as the index list below names every vertex once.
const uint32_t kVertices = 2000;
const int kBones = 4;

// One mesh shared by every renderer and one skeleton of four bones, turned apart.
class SkinningPassScene
{
public:
    // Builds the mesh first, then the bones, then the renderers, since each renderer is given both
    // the mesh and the finished bone list.
    SkinningPassScene()
    {
        m_Mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Mesh->ResizeVertices(kVertices, (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal));
        StridedChannel<Vector3f> positions = m_Mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
        StridedChannel<Vector3f> normals = m_Mesh->GetStridedChannel<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3);
        std::vector<BoneInfluence4> skin(kVertices);
        std::vector<uint16_t> indices;
        for (uint32_t v = 0; v < kVertices; ++v)
        {
            const float angle = float(v) * 0.01f;
            positions.At(v) = Vector3f(std::cos(angle), std::sin(angle), float(v % 50) * 0.02f);
            normals.At(v) = Vector3f(std::cos(angle), std::sin(angle), 0.0f);
            // The weights total 1 and the bones rotate with the vertex: vertex 6 takes bones 2, 3,
            // 0 and 1 at 0.4, 0.3, 0.2 and 0.1.
            skin[v] = BoneInfluence4{{0.4f, 0.3f, 0.2f, 0.1f}, {int32_t(v % kBones), int32_t((v + 1) % kBones), int32_t((v + 2) % kBones), int32_t((v + 3) % kBones)}};
            indices.push_back(uint16_t(v));
        }
        m_Mesh->SetIndices16(indices.data(), uint32_t(indices.size()), 0, kPrimitivePoints);
        m_Mesh->SetBoneWeights(skin.data(), kVertices);
        std::vector<Matrix4x4f> poses(kBones);
        dynamic_array<PPtr<Transform>> bones;
        for (int b = 0; b < kBones; ++b)
        {
            // With identity bind poses, a bone's own placement is what displaces the vertices;
            // bone 2, for example, stands at (2, 1, 0).
            poses[size_t(b)].SetIdentity();
            GameObject* bone = CreateGameObjectWithTransform("Bone");
            bone->GetTransform()->SetPosition(Vector3f(float(b), 0.5f * float(b), 0.0f));
            m_Objects.push_back(bone);
            bones.push_back(PPtr<Transform>(bone->GetTransform()));
        }
        m_Mesh->SetBindPoses(poses.data(), kBones);
        for (int r = 0; r < kRenderers; ++r)
        {
            GameObject* owner = CreateGameObjectWithTransform("Skinned");
            m_Objects.push_back(owner);
            auto* renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(*owner, kSkinnedMeshRendererClassID, nullptr, nullptr));
            renderer->SetMesh(m_Mesh);
            renderer->SetBones(bones);
            // No camera culls anything here, so each renderer is told by hand that it is visible.
            renderer->BecameVisible();
            renderers.push_back(renderer);
        }
    }
    ~SkinningPassScene()
    {
        // Bones were recorded before the renderers' objects, so walking backwards destroys the
        // renderers first and the bones they refer to afterwards.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediately(*it, false);
        // Runs after the objects are gone and before the mesh they shared is destroyed.
        Renderer::ProcessPendingUpdates();
        DestroySingleObject(m_Mesh);
    }

    // Not owned: the components belong to the objects in m_Objects, and these pointers are good
    // only until the scene is destroyed.
    std::vector<SkinnedMeshRenderer*> renderers;

private:
    Mesh* m_Mesh;
    std::vector<GameObject*> m_Objects;
};

void SkinningPassOnTheWorkers(benchmark::State& state)
{
    MemoryGfxDevice device;
    SetGfxDevice(&device);
    {
        // The inner block destroys the scene while the device is still set; the device itself
        // outlives both.
        SkinningPassScene scene;
        for (auto _ : state)
        {
            SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
            // Ending each renderer's job inside the timed loop makes an iteration cover the
            // deformations themselves and not just their scheduling.
            for (SkinnedMeshRenderer* renderer : scene.renderers)
                renderer->EndPendingGeometryJob();
        }
    }
    // The speed-up depends on the number of workers, so the count is reported beside the time.
    state.counters["workers"] = GetJobQueueThreadCount();
    SetGfxDevice(nullptr);
}

// The baseline: prepares, deforms and releases one renderer at a time on the calling thread,
// without starting geometry jobs from the loop.
void SkinningPassOnOneThread(benchmark::State& state)
{
    MemoryGfxDevice device;
    SetGfxDevice(&device);
    {
        // Scoped as in the worker benchmark, so the scene is destroyed before the device is unset.
        SkinningPassScene scene;
        for (auto _ : state)
        {
            for (SkinnedMeshRenderer* renderer : scene.renderers)
            {
                // Each call yields a record that this loop has to release, so preparing and
                // releasing 200 records per iteration is part of the measured time.
                SkinMeshInfo* info = renderer->PrepareSkinInfo(
                    SkinnedMeshRenderer::kSkinKeepVertexBuffer | SkinnedMeshRenderer::kSkinIntoCpuVertices, nullptr);
                DeformSkinnedMesh(*info);
                SkinMeshInfo::Release(info);
            }
        }
    }
    SetGfxDevice(nullptr);
}

// The order matters: the temp allocator and the initialisation callbacks come before the classes,
// and the job queue comes last. main takes these down in reverse.
void StartEngine()
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    StartTestEngineClasses([] {
        InstallSceneTestClasses();
        Renderer::InstallClassCallbacks();
        SkinnedMeshRenderer::InstallClassCallbacks();
        Mesh::InstallClassCallbacks();
    });
    CreateJobQueue();
}
} // namespace

// Wall-clock time is needed because the default CPU time covers the main thread and would miss the
// work done on the workers. The baseline uses it too, so that the two compare.
BENCHMARK(SkinningPassOnTheWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SkinningPassOnOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    StartEngine();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The workers stop first, while the classes are still installed.
    DestroyJobQueue();
    StopTestEngineClasses();
    RuntimeInitCallbacks::ExecuteCleanup();
    return 0;
}
