// 10,000 mesh trees on a 1000 x 1000 terrain, all beyond the mesh distance, seen by a camera that
// slides sideways across the terrain's front on a fixed path (keeping its orientation, so the
// imposter atlas is drawn once), crossing the cells' sectors. The tree renderer's frame (the cell
// walk with cached cell meshes whose indices are rebuilt on a sector change, and the loose mesh)
// against refilling one set of billboard meshes with every visible tree every frame, in the same
// run. The goal is the tree renderer within 0.5x of the refill.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/IntermediateRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/Benchmarks/MovingCameraRun.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Trees/TreeCells.h"
#include "Runtime/Terrain/Trees/TreeDatabase.h"
#include "Runtime/Terrain/Trees/TreeRenderer.h"

namespace
{
constexpr int kTreesPerSide = 100;
constexpr int kPathSteps = 240;
constexpr float kTreeDistance = 5000.0f;
constexpr float kBillboardDistance = 5.0f;

class TreeScene
{
public:
    TreeScene()
    {
        SetGfxDevice(&m_Device);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
        m_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotTimeManager, m_Time);
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotScriptMapper, m_Mapper);
        m_Shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Mapper->AddShader(m_Shader, "Hidden/TerrainEngine/BillboardTree");
        m_Data = static_cast<TerrainData*>(Object::Produce(kTerrainDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<int16_t> heights(17 * 17, 0);
        std::vector<float> errors(1, 0.0f), minMax(2, 0.0f);
        m_Data->GetHeightmap().SetGrid(17, 17, 0, Vector3f(62.5f, 10.0f, 62.5f), heights.data(), errors.data(), minMax.data());
        m_Mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Mesh->SetBounds(AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 1)));
        m_Material = static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Prefab = CreateGameObject("tree", "Transform", "MeshRenderer", "MeshFilter", nullptr);
        auto* renderer = static_cast<MeshRenderer*>(m_Prefab->QueryComponentByType(kRendererClassID));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(m_Material), 0);
        static_cast<MeshFilter*>(m_Prefab->QueryComponentByType(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(m_Mesh));
        m_Prefab->SetIsPersistentFlag(true);
        TreeDatabase& trees = m_Data->GetTreeDatabase();
        TreePrototype prototype;
        prototype.prefab = PPtr<GameObject>(m_Prefab);
        trees.GetTreePrototypes().push_back(prototype);
        for (int z = 0; z < kTreesPerSide; ++z)
            for (int x = 0; x < kTreesPerSide; ++x)
            {
                TreeInstance tree;
                tree.position = Vector3f(0.1f + 0.8f * float(x) / float(kTreesPerSide), 0.0f, 0.1f + 0.8f * float(z) / float(kTreesPerSide));
                tree.widthScale = tree.heightScale = 1.0f + 0.01f * float((x * 7 + z * 13) % 50);
                tree.color = tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
                trees.GetInstances().push_back(tree);
            }
        trees.RefreshPrototypes();
        GameObject* cameraObject = CreateGameObjectWithTransform("camera");
        std::string error;
        m_Camera = static_cast<Camera*>(AddComponent(*cameraObject, Camera::kClassID, nullptr, &error));
        m_Camera->SetFieldOfView(60.0f);
        m_Camera->SetFar(3000.0f);
        cameraObject->GetTransform()->SetLocalEulerAngles(Vector3f(20.0f, 0.0f, 0.0f));
        m_CameraObject = cameraObject;
        GetRenderManager().SetCurrentCameraID(m_Camera->GetInstanceID());
        m_Renderer = std::make_unique<TreeRenderer>(trees, Vector3f(0, 0, 0));
        m_Context.database = &trees;
        m_Context.terrainSize = m_Data->GetHeightmap().GetSize();
        m_Context.terrainPosition = Vector3f(0, 0, 0);
    }
    ~TreeScene()
    {
        m_Camera->GetIntermediateRenderers().Clear(0);
        m_Renderer.reset();
        for (Mesh* mesh : m_RefillMeshes)
            DestroySingleObject(mesh);
        m_Data->GetTreeDatabase().Cleanup();
        DestroyGameObjectHierarchy(*m_CameraObject);
        DestroyGameObjectHierarchy(*m_Prefab);
        DestroySingleObject(m_Data);
        DestroySingleObject(m_Mesh);
        DestroySingleObject(m_Material);
        SetGameManagerAt(kGameManagerSlotScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        DestroySingleObject(m_Shader);
        GetRenderManager().SetCurrentCameraID(0);
        SetGameManagerAt(kGameManagerSlotTimeManager, nullptr);
        DestroySingleObject(m_Time);
        SetGfxDevice(nullptr);
    }

    // Sideways along the terrain's front and back, 200 units before it and 60 up.
    void MoveCamera(int step)
    {
        const float t = float(step % kPathSteps) / float(kPathSteps);
        const float x = -300.0f + 1600.0f * (t < 0.5f ? 2.0f * t : 2.0f - 2.0f * t);
        m_CameraObject->GetTransform()->SetPosition(Vector3f(x, 60.0f, -200.0f));
    }
    // Both return how many billboards were drawn (as vertices / 4).
    size_t RenderWithTheTreeRenderer()
    {
        m_Renderer->Render(*m_Camera, m_NoLights, 0, kTreeDistance, kBillboardDistance, 0.0f);
        size_t vertices = 0;
        for (const TreeCell* cell : m_Renderer->GetDrawnCells())
            for (const Mesh* mesh : cell->meshes)
                vertices += mesh->GetVertexCount();
        m_Camera->GetIntermediateRenderers().Clear(0);
        return vertices / 4 + m_Renderer->GetLooseTrees().size();
    }
    size_t RefillOneMeshOfVisibleTrees()
    {
        Plane planes[6];
        ExtractProjectionPlanes(m_Camera->GetWorldToClipMatrix(), planes);
        const Vector3f camera = m_Camera->GetPosition();
        const std::vector<TreeInstance>& instances = m_Context.database->GetInstances();
        const TreePrototypeRecord& prototype = m_Context.database->GetPrototypeRecords()[0];
        m_Visible.clear();
        for (size_t i = 0; i < instances.size(); ++i)
        {
            const Vector3f p = TreeWorldPosition(m_Context, instances[i]);
            const float dx = p.x - camera.x, dz = p.z - camera.z;
            if (dx * dx + dz * dz >= kTreeDistance * kTreeDistance)
                continue;
            if (IntersectAABBPlaneBounds(ToAABB(TreeBox(m_Context, instances[i], prototype)), planes, 6))
                m_Visible.push_back(int(i));
        }
        FillBillboardMeshes(m_Context, m_RefillMeshes, m_Visible, true, true);
        return m_Visible.size();
    }

private:
    MemoryGfxDevice m_Device;
    TimeManager* m_Time = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Shader = nullptr;
    TerrainData* m_Data = nullptr;
    Mesh* m_Mesh = nullptr;
    Material* m_Material = nullptr;
    GameObject* m_Prefab = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    std::unique_ptr<TreeRenderer> m_Renderer;
    std::vector<Light*> m_NoLights;
    TreeCellContext m_Context;
    std::vector<int> m_Visible;
    std::vector<Mesh*> m_RefillMeshes;
};

void BM_RefillBillboardMeshOfVisibleTrees(benchmark::State& state)
{
    RunWhileTheCameraMoves<TreeScene>(state, "billboards", &TreeScene::RefillOneMeshOfVisibleTrees);
}

void BM_TreeRendererCellBillboards(benchmark::State& state)
{
    RunWhileTheCameraMoves<TreeScene>(state, "billboards", &TreeScene::RenderWithTheTreeRenderer);
}

void StartEngine()
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    InstallCameraTestClasses();
    TimeManager::InstallClassCallbacks();
    Mesh::InstallClassCallbacks();
    Renderer::InstallClassCallbacks();
    MeshRenderer::InstallClassCallbacks();
    MeshFilter::InstallClassCallbacks();
    ScriptMapper::InstallClassCallbacks();
    LightmapSettings::InstallClassCallbacks();
    TerrainData::InstallClassCallbacks();
    StartCameraTestEngine();
}

void StopEngine()
{
    StopCameraTestEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
}
} // namespace

BENCHMARK(BM_RefillBillboardMeshOfVisibleTrees)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeRendererCellBillboards)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    StartEngine();
    LogCapture quiet;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopEngine();
    return 0;
}
