// 10,000 mesh trees on a 1000 x 1000 terrain, all beyond the mesh distance, seen by a camera that
// slides sideways across the terrain's front on a fixed path (keeping its orientation, so the
// imposter atlas is drawn once), crossing the cells' sectors. The tree renderer's frame (the cell
// walk with cached cell meshes whose indices are rebuilt on a sector change, and the loose mesh)
// against refilling one set of billboard meshes with every visible tree every frame, in the same
// run. The goal is the tree renderer within 0.5x of the refill.
//
// 5,000 LOD trees at billboard distance (a prefab whose one LOD is a billboard) drawn through the
// camera's dynamic batching (the batch renderer grouping their entries and handing them to the
// tree billboards' batch draw), against 5,000 billboard renderers of the same asset through the
// billboard renderer's batch draw, on a device whose draws do no GPU work. The goal is the trees
// within 1.2x of the billboard renderers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderLoops/BatchRenderer.h"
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
#include "Runtime/Meshes/LOD/LODGroup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/BillboardAsset.h"
#include "Runtime/Meshes/Renderers/BillboardBatchManager.h"
#include "Runtime/Meshes/Renderers/BillboardRenderer.h"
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
#include "Runtime/Terrain/Trees/TreeInstanceRenderers.h"
#include "Runtime/Terrain/Trees/TreeRenderer.h"

namespace
{
// Trees along each side of the grid, so 100 x 100 = 10,000 in all.
constexpr int kTreesPerSide = 100;
// Steps in one full trip of the camera, there and back: 240 steps over 2 x 1600 units move it
// about 13.3 units a step.
constexpr int kPathSteps = 240;
// Farther than any tree can be: from the path's end at x 1300 the farthest tree, at (100, 892), is
// about 1,620 units away. The distance test therefore rejects no tree, and the view planes alone
// decide what is visible.
constexpr float kTreeDistance = 5000.0f;
// Nearer than any tree: the first row stands at z 100 and the camera stays at z -200, so at least
// 300 units lie between them.
constexpr float kBillboardDistance = 5.0f;

// A terrain of mesh trees, a camera and the managers they look up, with two ways of drawing a
// frame side by side. Both read the same tree database and the same camera, so after one
// MoveCamera they face the same view. The scene installs itself into global slots (graphics
// device, time manager, script mapper, current camera), so two scenes must not be alive at once.
class TreeScene
{
public:
    TreeScene()
    {
        // The device goes in first, since the objects made below may create graphics resources.
        // m_Device is the first member and so already constructed here.
        SetGfxDevice(&m_Device);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
        m_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotTimeManager, m_Time);
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotScriptMapper, m_Mapper);
        m_Shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Registered under this name before the tree renderer is made, so that a lookup by name
        // can find the shader.
        m_Mapper->AddShader(m_Shader, "Hidden/TerrainEngine/BillboardTree");
        m_Data = static_cast<TerrainData*>(Object::Produce(kTerrainDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<int16_t> heights(17 * 17, 0);
        std::vector<float> errors(1, 0.0f), minMax(2, 0.0f);
        // A flat terrain: 17 samples a side leave 16 intervals of 62.5 units, which gives the size
        // of 1000 that the tree positions are scaled by.
        m_Data->GetHeightmap().SetGrid(17, 17, 0, Vector3f(62.5f, 10.0f, 62.5f), heights.data(), errors.data(), minMax.data());
        m_Mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // A box standing on the ground, 2 wide and 4 high: its centre at y 2, with half sizes 1, 2
        // and 1. The mesh gets bounds only, as the trees are too far away to be drawn as meshes.
        m_Mesh->SetBounds(AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 1)));
        m_Material = static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Prefab = CreateGameObject("tree", "Transform", "MeshRenderer", "MeshFilter", nullptr);
        auto* renderer = static_cast<MeshRenderer*>(m_Prefab->QueryComponentByType(kRendererClassID));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Material>(m_Material), 0);
        static_cast<MeshFilter*>(m_Prefab->QueryComponentByType(kMeshFilterClassID))->SetSharedMesh(PPtr<Mesh>(m_Mesh));
        // Marks the game object as an asset rather than an object of the scene, as a tree
        // prototype's prefab would be.
        m_Prefab->SetIsPersistentFlag(true);
        TreeDatabase& trees = m_Data->GetTreeDatabase();
        TreePrototype prototype;
        prototype.prefab = PPtr<GameObject>(m_Prefab);
        trees.GetTreePrototypes().push_back(prototype);
        for (int z = 0; z < kTreesPerSide; ++z)
            for (int x = 0; x < kTreesPerSide; ++x)
            {
                TreeInstance tree;
                // Positions are fractions of the terrain's size. The grid runs from 0.1 to 0.892,
                // so on 1000 units the trees stand 8 apart, from 100 to 892.
                tree.position = Vector3f(0.1f + 0.8f * float(x) / float(kTreesPerSide), 0.0f, 0.1f + 0.8f * float(z) / float(kTreesPerSide));
                // Scales from 1.00 to 1.49 in a fixed pattern, so sizes differ but repeat from run
                // to run: x 3, z 4 gives (21 + 52) % 50 = 23 and a scale of 1.23.
                tree.widthScale = tree.heightScale = 1.0f + 0.01f * float((x * 7 + z * 13) % 50);
                tree.color = tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
                trees.GetInstances().push_back(tree);
            }
        // Called once the prototype is in the list, so that its record exists when
        // RefillOneMeshOfVisibleTrees reads record 0.
        trees.RefreshPrototypes();
        GameObject* cameraObject = CreateGameObjectWithTransform("camera");
        std::string error;
        m_Camera = static_cast<Camera*>(AddComponent(*cameraObject, Camera::kClassID, nullptr, &error));
        m_Camera->SetFieldOfView(60.0f);
        m_Camera->SetFar(3000.0f);
        // Pitched down by 20 degrees and not turned again: MoveCamera changes the position only.
        cameraObject->GetTransform()->SetLocalEulerAngles(Vector3f(20.0f, 0.0f, 0.0f));
        m_CameraObject = cameraObject;
        GetRenderManager().SetCurrentCameraID(m_Camera->GetInstanceID());
        m_Renderer = std::make_unique<TreeRenderer>(trees, Vector3f(0, 0, 0));
        // What the refill needs to place a tree without the tree renderer: the instances, and the
        // size and position that turn their fractions into world units.
        m_Context.database = &trees;
        m_Context.terrainSize = m_Data->GetHeightmap().GetSize();
        m_Context.terrainPosition = Vector3f(0, 0, 0);
    }
    ~TreeScene()
    {
        // The camera's intermediate renderers go before the tree renderer whose meshes they may
        // draw, and the tree renderer goes before the database it was made from.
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
        // The slot is emptied before the manager is destroyed, so nothing can fetch a dead pointer
        // through it. The time manager below follows the same order.
        SetGameManagerAt(kGameManagerSlotScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        DestroySingleObject(m_Shader);
        GetRenderManager().SetCurrentCameraID(0);
        SetGameManagerAt(kGameManagerSlotTimeManager, nullptr);
        DestroySingleObject(m_Time);
        // Last, as the objects above may release graphics resources while they are destroyed.
        // m_Device itself is destroyed after this body, when it is no longer installed.
        SetGfxDevice(nullptr);
    }

    // Sideways along the terrain's front and back, 200 units before it and 60 up.
    void MoveCamera(int step)
    {
        // The remainder makes the path repeat after 240 steps, so any step from zero up is valid.
        const float t = float(step % kPathSteps) / float(kPathSteps);
        // x runs from -300 to 1300 in the first half and back in the second: step 60 gives t 0.25
        // and x 500, step 120 gives 1300, and step 180 gives 500 again.
        const float x = -300.0f + 1600.0f * (t < 0.5f ? 2.0f * t : 2.0f - 2.0f * t);
        m_CameraObject->GetTransform()->SetPosition(Vector3f(x, 60.0f, -200.0f));
    }
    // Both return how many billboards were drawn (as vertices / 4).
    size_t RenderWithTheTreeRenderer()
    {
        m_Renderer->Render(*m_Camera, m_NoLights, 0, kTreeDistance, kBillboardDistance, 0.0f);
        size_t vertices = 0;
        // A drawn cell counts with every vertex its meshes hold, whether or not each tree is in
        // view, so this number can be higher than the refill's for the same camera.
        for (const TreeCell* cell : m_Renderer->GetDrawnCells())
            for (const Mesh* mesh : cell->meshes)
                vertices += mesh->GetVertexCount();
        // No render loop runs here to use up what the frame left on the camera, so it is cleared
        // each time and cannot pile up over the run.
        m_Camera->GetIntermediateRenderers().Clear(0);
        return vertices / 4 + m_Renderer->GetLooseTrees().size();
    }
    // The baseline: it tests every tree on its own, without cells, and writes all visible
    // billboards anew. Only the storage of m_Visible and m_RefillMeshes is carried from one frame
    // to the next.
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
            // The horizontal distance, compared as squares to spare a square root per tree.
            if (dx * dx + dz * dz >= kTreeDistance * kTreeDistance)
                continue;
            // The tree's box is tested, not its position, so a tree whose foot is out of view but
            // whose crown reaches into it is kept.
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
    // Handed to every refill and owned by the scene, whose destructor destroys the meshes in it.
    std::vector<Mesh*> m_RefillMeshes;
};

constexpr int kLODTreesPerSide = 50;
// 50 rows of 100 trees: 5,000.
constexpr int kLODTrees = kLODTreesPerSide * kLODTreesPerSide * 2;

// Draws do no GPU work: a draw is only counted (the memory device's copy of every draw's vertices
// is left out), so that the engine's own cost is what is compared.
class CountingDevice : public MemoryGfxDevice
{
public:
    CountingDevice() : MemoryGfxDevice(2) {}
    void DrawBuffers(IndexBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int rangeCount, VertexDeclaration*,
                     const ChannelAssigns&) override
    {
        // Each range is a draw of its own, so one call with three ranges counts as three.
        drawCalls += rangeCount;
    }

    int64_t drawCalls = 0;
};

// 5,000 LOD trees of a billboard-only prefab on a 1000 x 1000 terrain, and as many billboard
// renderers of the same asset at the same places.
class LODBillboardScene
{
public:
    // The caller keeps the device, which must outlive the scene, because the destructor still
    // destroys objects while it is installed.
    explicit LODBillboardScene(GfxDevice& device)
    {
        SetGfxDevice(&device);
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotScriptMapper, m_Mapper);
        m_Shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Mapper->AddShader(m_Shader, "Hidden/TerrainEngine/BillboardTree");
        m_Data = static_cast<TerrainData*>(Object::Produce(kTerrainDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<int16_t> heights(17 * 17, 0);
        std::vector<float> errors(1, 0.0f), minMax(2, 0.0f);
        m_Data->GetHeightmap().SetGrid(17, 17, 0, Vector3f(62.5f, 10.0f, 62.5f), heights.data(), errors.data(), minMax.data());
        m_Material = CreateMaterialObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
        m_Asset = static_cast<BillboardAsset*>(Object::Produce(kBillboardAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Asset->SetWidth(1.0f);
        m_Asset->SetHeight(1.0f);
        const Vector4f image(0.0f, 0.0f, 1.0f, 1.0f);
        m_Asset->SetImages(&image, nullptr, 1);
        // The outline is the full unit square, split into two triangles along one diagonal.
        const Vector2f corners[4] = {Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 1.0f)};
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        m_Asset->SetGeometry(corners, 4, indices, 6);
        m_Asset->SetMaterial(PPtr<Material>(m_Material));
        m_Prefab = CreateGameObject("tree", "Transform", "LODGroup", "BillboardRenderer", nullptr);
        m_Prefab->SetIsPersistentFlag(true);
        auto* billboard = static_cast<BillboardRenderer*>(m_Prefab->QueryComponentByType(kBillboardRendererClassID));
        billboard->SetBillboard(PPtr<BillboardAsset>(m_Asset));
        std::vector<LOD> lods(1);
        // Low enough that the one LOD stays in use until a tree covers only a thousandth of the
        // screen's height.
        lods[0].screenRelativeHeight = 0.001f;
        LODRenderer entry;
        entry.renderer = PPtr<Renderer>(billboard);
        lods[0].renderers.push_back(entry);
        static_cast<LODGroup*>(m_Prefab->QueryComponentByType(kLODGroupClassID))->SetLODs(lods);
        TreeDatabase& trees = m_Data->GetTreeDatabase();
        TreePrototype prototype;
        prototype.prefab = PPtr<GameObject>(m_Prefab);
        trees.GetTreePrototypes().push_back(prototype);
        // Two trees a place, a little apart, in rows along x: neighbours in draw order.
        for (int z = 0; z < kLODTreesPerSide; ++z)
            for (int x = 0; x < kLODTreesPerSide * 2; ++x)
            {
                TreeInstance tree;
                // On 1000 units, 100 trees a row stand 8 apart, and the 50 rows are 16 apart.
                tree.position = Vector3f(0.1f + 0.8f * float(x) / float(kLODTreesPerSide * 2), 0.0f,
                                         0.1f + 0.8f * float(z) / float(kLODTreesPerSide));
                tree.widthScale = tree.heightScale = 1.0f + 0.01f * float((x * 7 + z * 13) % 50);
                tree.rotation = 0.01f * float(x + z);
                tree.color = tree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
                trees.GetInstances().push_back(tree);
            }
        trees.RefreshPrototypes();
        m_Trees = std::make_unique<TreeRenderer>(trees, Vector3f(0, 0, 0));
        dynamic_array<SceneNode, kDefaultMemoryAlignment> nodes{kMemTerrain};
        dynamic_array<AABB> bounds{kMemTerrain};
        m_Trees->CollectCullingEntries(nodes, bounds);
        BillboardBatchManager& manager = GetBillboardBatchManager();
        const int32_t asset = m_Asset->GetInstanceID();
        // The asset is added before its batch material and mesh are asked for. The destructor
        // removes it again.
        manager.AddBillboardAsset(asset);
        Material* rendererMaterial = manager.GetRendererBatchMaterial(asset);
        Mesh* entryMesh = manager.GetEntryMesh(asset);
        for (const SceneNode& node : nodes)
        {
            // Each pass appends to four lists, so index i stands for the same tree in
            // m_TreeEntries, m_Renderers, m_RendererBases and m_Worlds. Draw depends on that: it
            // pairs renderer i with matrix i, whichever list of renderers it gets.
            m_TreeEntries.push_back(node.renderer);
            auto* renderer = static_cast<BillboardRenderer*>(Object::Produce(kBillboardRendererClassID, 0, kMemBaseObject, kCreateObjectDefault));
            renderer->SetBillboard(PPtr<BillboardAsset>(m_Asset));
            // All these renderers share the asset's one batch material and mesh, so nothing in
            // their setup keeps them from being grouped.
            renderer->SetBatchMaterialAndMesh(rendererMaterial, entryMesh);
            m_Renderers.push_back(renderer);
            m_RendererBases.push_back(renderer);
            m_Worlds.push_back(node.renderer->GetWorldMatrix());
        }
        m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
        m_Channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    }
    ~LODBillboardScene()
    {
        // These renderers were made by the scene and are destroyed by it. The tree entries were
        // only collected, so they are left to the tree renderer, which goes next.
        for (BillboardRenderer* renderer : m_Renderers)
            DestroySingleObject(renderer);
        m_Trees.reset();
        // Needs the asset's instance ID, so it comes before the asset is destroyed.
        GetBillboardBatchManager().RemoveBillboardAsset(m_Asset->GetInstanceID());
        m_Data->GetTreeDatabase().Cleanup();
        DestroyGameObjectHierarchy(*m_Prefab);
        DestroySingleObject(m_Data);
        DestroySingleObject(m_Asset);
        DestroySingleObject(m_Material);
        SetGameManagerAt(kGameManagerSlotScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        DestroySingleObject(m_Shader);
        SetGfxDevice(nullptr);
    }

    size_t GetTreeCount() const { return m_TreeEntries.size(); }
    // Both hand every renderer to the batch renderer, as the render loop does, and flush once.
    void DrawTrees() { Draw(m_TreeEntries.data(), m_TreeEntries.size()); }
    void DrawBillboardRenderers() { Draw(m_RendererBases.data(), m_RendererBases.size()); }

private:
    void Draw(BaseRenderer* const* renderers, size_t count)
    {
        // A new batch renderer each frame, so its setup is part of the measured time for both
        // kinds of renderer alike.
        BatchRenderer batch;
        for (size_t i = 0; i < count; ++i)
            batch.Add(*renderers[i], m_Worlds[i], 0, 0, m_Channels);
        batch.Flush();
    }

    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Shader = nullptr;
    TerrainData* m_Data = nullptr;
    Material* m_Material = nullptr;
    BillboardAsset* m_Asset = nullptr;
    GameObject* m_Prefab = nullptr;
    std::unique_ptr<TreeRenderer> m_Trees;
    std::vector<BaseRenderer*> m_TreeEntries;
    std::vector<BillboardRenderer*> m_Renderers;
    // The same pointers as m_Renderers under their base type: Draw takes an array of BaseRenderer
    // pointers, and an array of pointers to a derived class cannot be passed as one.
    std::vector<BaseRenderer*> m_RendererBases;
    std::vector<Matrix4x4f> m_Worlds;
    ChannelAssigns m_Channels;
};

template<void (LODBillboardScene::*Draw)()>
void RunLODBillboards(benchmark::State& state)
{
    // Declared outside the scene's block, so that it is destroyed after the scene that draws with
    // it.
    CountingDevice device;
    {
        LODBillboardScene scene(device);
        // With another number of entries the two benchmarks would do different amounts of work, so
        // the run ends with an error rather than a time that cannot be compared.
        if (scene.GetTreeCount() != size_t(kLODTrees))
        {
            state.SkipWithError("the trees have no billboard entries");
            return;
        }
        // Only this loop is timed; building and destroying the scene fall outside it.
        for (auto _ : state)
            (scene.*Draw)();
        // Shows how far the batching went: about 5,000 would be one draw per tree, while a small
        // number means that they were grouped. The lower bound of 1 keeps the division defined
        // when no iteration ran.
        state.counters["drawCallsPerFrame"] = double(device.drawCalls) / double(std::max<int64_t>(state.iterations(), 1));
    }
}

void BM_BillboardRenderers5000(benchmark::State& state)
{
    RunLODBillboards<&LODBillboardScene::DrawBillboardRenderers>(state);
}

void BM_LODTreeBillboards5000(benchmark::State& state)
{
    RunLODBillboards<&LODBillboardScene::DrawTrees>(state);
}

void BM_RefillBillboardMeshOfVisibleTrees(benchmark::State& state)
{
    RunWhileTheCameraMoves<TreeScene>(state, "billboards", &TreeScene::RefillOneMeshOfVisibleTrees);
}

void BM_TreeRendererCellBillboards(benchmark::State& state)
{
    RunWhileTheCameraMoves<TreeScene>(state, "billboards", &TreeScene::RenderWithTheTreeRenderer);
}

// The order matters: the allocator and the startup callbacks come first, then the callbacks of the
// classes that the scenes produce by class ID, and the engine is started only when all of them are
// installed.
void StartEngine()
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    InstallCameraTestClasses();
    TimeManager::InstallClassCallbacks();
    Mesh::InstallClassCallbacks();
    Renderer::InstallClassCallbacks();
    MeshRenderer::InstallClassCallbacks();
    BillboardRenderer::InstallClassCallbacks();
    BillboardAsset::InstallClassCallbacks();
    LODGroup::InstallClassCallbacks();
    MeshFilter::InstallClassCallbacks();
    ScriptMapper::InstallClassCallbacks();
    LightmapSettings::InstallClassCallbacks();
    TerrainData::InstallClassCallbacks();
    StartCameraTestEngine();
}

void StopEngine()
{
    // The reverse of StartEngine: the engine stops before the startup callbacks are cleaned up.
    StopCameraTestEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
}
} // namespace

// Each baseline is registered before the code it is compared with, so the two results stand next
// to each other in the output.
BENCHMARK(BM_RefillBillboardMeshOfVisibleTrees)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeRendererCellBillboards)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BillboardRenderers5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LODTreeBillboards5000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    StartEngine();
    // Made after the engine's start and alive until main returns, so that messages logged during
    // the runs are captured instead of mixed into the results.
    LogCapture quiet;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopEngine();
    return 0;
}
