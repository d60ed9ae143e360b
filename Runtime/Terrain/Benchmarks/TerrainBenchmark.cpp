// The terrain manager's CullAllTerrains per frame over four 513 x 513 terrains in a 2 x 2 square,
// seen by a camera that circles over them on a fixed path, against a plain recursive descent over
// the same patch bounds, errors and distance test that hands each chosen patch to the camera as a
// mesh intermediate renderer, in the same run. The goal is the manager within 1.5x of the descent.
// And one full grass patch (50,000 billboard vertices) built by the detail database, against a
// mesh written from the same vertices, precomputed, in a bare loop: the goal is within 2x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshIntermediateRenderer.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/Benchmarks/MovingCameraRun.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Level 0 has 32 x 32 patches, and each level up halves the count per side until level 5 has one.
constexpr int kLevels = 5;
// 16 * 32 + 1 = 513: neighbouring patches share their edge samples, so one extra sample per side
// closes the grid.
constexpr int kSamples = Heightmap::kPatchSize * (1 << kLevels) + 1;
constexpr float kTerrainSize = 512.0f;
constexpr float kTerrainHeight = 60.0f;
// One step turns the camera by 360 / 240 = 1.5 degrees.
constexpr int kPathSteps = 240;
// Used by the plain descent alone. The terrains keep the pixel error they are created with, and
// the two renderer counts compare only if both values agree.
constexpr float kPixelError = 5.0f;

// Rolling hills, the same on every terrain.
float HillHeight(int x, int z)
{
    // The terms add up to between 0.05 and 0.95, so a scaled sample stays below kMaxSampleValue.
    const float fx = float(x) / float(kSamples - 1), fz = float(z) / float(kSamples - 1);
    return 0.5f + 0.3f * std::sin(fx * 6.2831853f * 3.0f) * std::cos(fz * 6.2831853f * 2.0f) +
           0.15f * std::sin((fx + fz) * 6.2831853f * 7.0f);
}

// The heights, and per patch its lowest and highest height and its error: the largest gap
// between the samples and the bilinear surface over the patch's own 17 x 17 vertices.
void FillHills(Heightmap& map)
{
    std::vector<int16_t> heights(size_t(kSamples) * kSamples);
    for (int x = 0; x < kSamples; ++x)
        for (int z = 0; z < kSamples; ++z)
            heights[size_t(x) * kSamples + size_t(z)] = int16_t(std::lround(HillHeight(x, z) * Heightmap::kMaxSampleValue));
    // Reads the rounded samples back, so the bounds and errors describe the heights the map stores
    // and not the exact formula.
    const auto height = [&](int x, int z) { return float(heights[size_t(x) * kSamples + size_t(z)]) / Heightmap::kMaxSampleValue; };
    const size_t patches = size_t(Heightmap::GetTotalPatchCount(kLevels));
    // The loops below fill 1024 + 256 + 64 + 16 + 4 + 1 = 1365 patches, with one error and a low
    // and high value for each.
    std::vector<float> errors(patches), minMax(2 * patches);
    // Runs through level 0 first, then the coarser ones, with x fastest within a level. The map
    // reads the arrays in its own patch order, so this order has to match it.
    size_t index = 0;
    for (int level = 0; level <= kLevels; ++level)
    {
        // At level 2, for example, there are 8 patches per side, with a vertex every 4 samples,
        // and each patch spans 64 samples.
        const int count = 1 << (kLevels - level), step = 1 << level, span = Heightmap::kPatchSize << level;
        for (int z = 0; z < count; ++z)
            for (int x = 0; x < count; ++x, ++index)
            {
                // Heights lie strictly between 0 and 1, so the first sample replaces both low and
                // high.
                float low = 1.0f, high = 0.0f, gap = 0.0f;
                for (int i = x * span; i <= (x + 1) * span; ++i)
                    for (int j = z * span; j <= (z + 1) * span; ++j)
                    {
                        // Finds the cell's lower corner, held back at the far edge so that i0 +
                        // step stays in the grid. At level 2, sample 512 gets i0 = 508 and fx = 1,
                        // not a corner at 512 that would read sample 516.
                        const int i0 = std::min(i - i % step, kSamples - 1 - step), j0 = std::min(j - j % step, kSamples - 1 - step);
                        const float fx = float(i - i0) / float(step), fz = float(j - j0) / float(step);
                        const float surface = (1 - fx) * ((1 - fz) * height(i0, j0) + fz * height(i0, j0 + step)) +
                                              fx * ((1 - fz) * height(i0 + step, j0) + fz * height(i0 + step, j0 + step));
                        low = std::min(low, height(i, j));
                        high = std::max(high, height(i, j));
                        // At level 0 the step is 1 and each sample is itself a vertex, so the gap,
                        // and with it the patch error, is 0.
                        gap = std::max(gap, std::fabs(surface - height(i, j)));
                    }
                minMax[2 * index] = low;
                minMax[2 * index + 1] = high;
                // The error is in world units, a gap of 0.01 giving 0.6, while the low and high
                // values stay in the 0 to 1 range.
                errors[index] = gap * kTerrainHeight;
            }
    }
    // 513 samples bound 512 cells, so the spacing is 512 / 512 = 1 unit.
    const float step = kTerrainSize / float(kSamples - 1);
    map.SetGrid(kSamples, kSamples, kLevels, Vector3f(step, kTerrainHeight, step), heights.data(), errors.data(), minMax.data());
}

// Four terrains of one data with one layer, the current camera above them, a memory device
// current; the frame's camera position comes from a circle over the square's middle.
class TerrainScene
{
public:
    TerrainScene()
    {
        // The device, the managers and the current camera are globals that point into this scene,
        // so only one scene may live at a time; the destructor resets them.
        SetGfxDevice(&m_Device);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
        m_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotTimeManager, m_Time);
        SetITerrainManager(&m_Manager);
        // A shader object under the terrain's fallback name: the layer and base-map materials need one.
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotScriptMapper, m_Mapper);
        m_Shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Mapper->AddShader(m_Shader, "Diffuse");
        m_Data = static_cast<TerrainData*>(Object::Produce(kTerrainDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
        FillHills(m_Data->GetHeightmap());
        SplatDatabase& splats = m_Data->GetSplatDatabase();
        splats.GetSplatPrototypes().resize(1);
        splats.SetAlphamapResolution(16);
        splats.SetBaseMapResolution(16);
        // Called once the layer and both resolutions are set, so that it works from their final
        // values.
        splats.AwakeAfterLoad();
        for (int i = 0; i < 4; ++i)
        {
            GameObject* object = CreateGameObjectWithTransform("terrain");
            // Bit 0 of i moves along x and bit 1 along z, giving corners (0, 0), (512, 0), (0,
            // 512) and (512, 512). The middle of the square is therefore (512, 512).
            object->GetTransform()->SetPosition(Vector3f(float(i & 1) * kTerrainSize, 0.0f, float(i >> 1) * kTerrainSize));
            std::string error;
            static_cast<Terrain*>(AddComponent(*object, kTerrainClassID, nullptr, &error))->SetTerrainData(m_Data);
            // The terrains must take entries 0 to 3, because the bounds and the descent index
            // m_Objects by terrain number; the camera is added after them.
            m_Objects.push_back(object);
        }
        GameObject* cameraObject = CreateGameObjectWithTransform("camera");
        std::string error;
        m_Camera = static_cast<Camera*>(AddComponent(*cameraObject, Camera::kClassID, nullptr, &error));
        m_Camera->SetFieldOfView(60.0f);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(2000.0f);
        m_Objects.push_back(cameraObject);
        // CullAllTerrains is passed no camera, so the current one has to be set before the first
        // pass.
        GetRenderManager().SetCurrentCameraID(m_Camera->GetInstanceID());
        // The mesh and material stay as produced: the descent only registers renderers with them,
        // and this scene never draws.
        m_PatchMesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_PatchMaterial = static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        const Heightmap& map = m_Data->GetHeightmap();
        m_PatchErrors.resize(size_t(Heightmap::GetTotalPatchCount(kLevels)));
        // Four blocks, one per terrain. With 1365 patches, patch 10 of terrain 2 is at 2 * 1365 +
        // 10 = 2740.
        m_PatchBounds.resize(4 * m_PatchErrors.size());
        for (int level = 0; level <= kLevels; ++level)
            for (int z = 0; z < 1 << (kLevels - level); ++z)
                for (int x = 0; x < 1 << (kLevels - level); ++x)
                {
                    // The map's own index is used for storing and for looking up in Descend, so
                    // the two cannot disagree on the order.
                    const size_t index = size_t(map.GetPatchIndex(x, z, level));
                    m_PatchErrors[index] = map.GetPatchError(x, z, level);
                    for (size_t terrain = 0; terrain < 4; ++terrain)
                    {
                        AABB& bounds = m_PatchBounds[terrain * m_PatchErrors.size() + index];
                        bounds = map.GetPatchBounds(x, z, level);
                        // Adding the position is enough to reach world space, as the terrains are
                        // neither rotated nor scaled. Doing it here keeps the work out of the
                        // timed descent.
                        bounds.m_Center += m_Objects[terrain]->GetTransform()->GetPosition();
                    }
                }
    }
    ~TerrainScene()
    {
        // The camera's renderers are dropped first, while the camera and the patch mesh and
        // material they were made with still exist.
        m_Camera->GetIntermediateRenderers().Clear(0);
        for (GameObject* object : m_Objects)
            DestroyGameObjectHierarchy(*object);
        DestroySingleObject(m_PatchMesh);
        DestroySingleObject(m_PatchMaterial);
        // The four terrains share this data, so it goes only after their objects.
        DestroySingleObject(m_Data);
        SetITerrainManager(nullptr);
        SetGameManagerAt(kGameManagerSlotScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        DestroySingleObject(m_Shader);
        GetRenderManager().SetCurrentCameraID(0);
        SetGameManagerAt(kGameManagerSlotTimeManager, nullptr);
        DestroySingleObject(m_Time);
        // m_Device is a member and is destroyed after this body, so the objects above were still
        // torn down with a device current.
        SetGfxDevice(nullptr);
    }

    void MoveCamera(int step)
    {
        // Step 60 is a quarter turn and puts the camera at (512, 80, 812). The position depends on
        // the step alone, so both benchmarks follow the same path.
        const float angle = float(step % kPathSteps) / float(kPathSteps) * 6.2831853f;
        // A radius of 300 keeps x and z between 212 and 812, over the 1024-unit square, and height
        // 80 clears the highest possible hill at 0.95 * 60 = 57.
        m_Camera->GetGameObject().GetTransform()->SetPosition(
            Vector3f(kTerrainSize + 300.0f * std::cos(angle), kTerrainHeight + 20.0f, kTerrainSize + 300.0f * std::sin(angle)));
    }
    // Both ways return how many renderers the camera was given.
    size_t CullWithTheManager()
    {
        m_Manager.CullAllTerrains(~0u);
        const size_t count = m_Camera->GetIntermediateRenderers().GetCount();
        // Without this the list would grow from pass to pass and the next count would include
        // these renderers. The plain descent clears too, so both timings carry the cost.
        m_Camera->GetIntermediateRenderers().Clear(0);
        return count;
    }
    // The descent the terrain renderer makes, without its tree nodes, neighbours or buffers.
    size_t CullByPlainDescent()
    {
        // Half the field of view in radians: 60 degrees give 30 / 360 * 2 * pi, about 0.524.
        const float halfFov = m_Camera->GetFieldOfView() * 0.5f / 360.0f * 2.0f * float(M_PI);
        // Turns a patch error into the distance beyond which it is small enough on screen. With a
        // target 768 high this is 1.732 / (10 / 768), about 133, so an error of 0.6 is accepted
        // from about 80 units away.
        const float errorScale =
            1.0f / std::tan(halfFov) / (2.0f * kPixelError / m_Camera->GetRenderTargetRect(true).height);
        const Vector3f camera = m_Camera->GetPosition();
        for (size_t terrain = 0; terrain < 4; ++terrain)
        {
            Matrix4x4f matrix;
            matrix.SetTranslate(m_Objects[terrain]->GetTransform()->GetPosition());
            // Starts at the single level 5 patch, which covers the whole terrain.
            Descend(terrain, camera, matrix, errorScale, 0, 0, kLevels);
        }
        const size_t count = m_Camera->GetIntermediateRenderers().GetCount();
        m_Camera->GetIntermediateRenderers().Clear(0);
        return count;
    }

private:
    // Each call either adds its patch or hands its area to four children, so the chosen patches
    // cover the terrain without overlapping. There is no view test: patches behind the camera are
    // added too.
    void Descend(size_t terrain, const Vector3f& camera, const Matrix4x4f& matrix, float errorScale, int x, int z, int level)
    {
        const size_t index = size_t(m_Data->GetHeightmap().GetPatchIndex(x, z, level));
        const AABB& world = m_PatchBounds[terrain * m_PatchErrors.size() + index];
        float distance = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            // How far the camera lies outside the box on this axis, or 0 within it. For a box from
            // 0 to 512 and a camera at 812 this is |812 - 256| - 256 = 300.
            const float outside = std::max(std::fabs(camera[axis] - world.m_Center[axis]) - world.m_Extent[axis], 0.0f);
            distance += outside * outside;
        }
        const float errorDistance = errorScale * m_PatchErrors[index];
        // Both sides are squared, which saves a square root. Level 0 needs its own test: its error
        // is 0, so a camera inside the box would compare 0 > 0 and go on to children that do not
        // exist.
        if (distance > errorDistance * errorDistance || level == 0)
        {
            // The stored bounds are in world space while the renderer also gets the matrix, so the
            // translation is taken out again.
            const AABB local(world.m_Center - matrix.GetPosition(), world.m_Extent);
            AddMeshIntermediateRendererWithSortingOrder(matrix, m_PatchMesh, 0, local, PPtr<Material>(m_PatchMaterial), 0, 0, true,
                                                        0, m_Camera);
            return;
        }
        // Patch (1, 0) splits into (2, 0), (3, 0), (2, 1) and (3, 1) one level down.
        for (int child = 0; child < 4; ++child)
            Descend(terrain, camera, matrix, errorScale, 2 * x + (child & 1), 2 * z + (child >> 1), level - 1);
    }

    // Members are destroyed in reverse order, so being declared first lets the device outlive the
    // terrain manager.
    MemoryGfxDevice m_Device;
    TerrainManager m_Manager;
    TimeManager* m_Time = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Shader = nullptr;
    TerrainData* m_Data = nullptr;
    std::vector<GameObject*> m_Objects;
    Camera* m_Camera = nullptr;
    Mesh* m_PatchMesh = nullptr;
    Material* m_PatchMaterial = nullptr;
    // Per patch index its error, and per terrain and patch index its world bounds.
    std::vector<float> m_PatchErrors;
    std::vector<AABB> m_PatchBounds;
};

void BM_PlainPatchDescentFourTerrains(benchmark::State& state)
{
    // Each call builds its own scene before the timed loop, so setup is not measured and the path
    // starts at step 0.
    RunWhileTheCameraMoves<TerrainScene>(state, "renderers", &TerrainScene::CullByPlainDescent);
}

void BM_CullAllTerrainsFourTerrains(benchmark::State& state)
{
    RunWhileTheCameraMoves<TerrainScene>(state, "renderers", &TerrainScene::CullWithTheManager);
}

// A terrain of the hills with one grass billboard layer painted densely over one detail patch.
class GrassScene
{
public:
    GrassScene()
    {
        SetGfxDevice(&m_Device);
        m_Data = static_cast<TerrainData*>(Object::Produce(kTerrainDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
        FillHills(m_Data->GetHeightmap());
        m_Texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
        DetailDatabase& details = m_Data->GetDetailDatabase();
        details.GetDetailPrototypes().resize(1);
        // The prototype refers to the texture, so the destructor destroys the terrain data before
        // it.
        details.GetDetailPrototypes()[0].prototypeTexture = PPtr<Texture2D>(m_Texture);
        details.GetDetailPrototypes()[0].renderMode = kDetailBillboard;
        details.SetPatchGrid(1, 8);
        details.GetPatches().resize(1);
        // Index 0 is the single prototype above; the counts that follow belong to it.
        details.GetPatches()[0].layerIndices = {0};
        // One patch of 8 x 8 cells needs 64 counts. At 255 each they ask for 64 * 255 = 16,320
        // objects.
        details.GetPatches()[0].numberOfObjects.assign(64, 255);
        details.AwakeAfterLoad();
        // The reference's vertices: those of a built patch, channel by channel.
        Mesh* mesh = Build();
        const uint32_t count = mesh->GetVertexCount();
        // The mesh copies through bare pointers, so the arrays get their full size first.
        m_Positions.resize(count);
        mesh->GetVertices(m_Positions.data());
        m_Colors.resize(count);
        mesh->GetColors32(m_Colors.data());
        for (uint32_t i = 0; i < count; ++i)
        {
            // The channels are fetched anew for each vertex, which costs nothing that counts, as
            // this runs before the timed loop.
            m_Normals.push_back(mesh->GetStridedChannelConst<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3).At(i));
            m_UVs.push_back(mesh->GetStridedChannelConst<Vector2f>(kShaderChannelTexCoord0, kChannelFormatFloat, 2).At(i));
            m_TerrainUVs.push_back(mesh->GetStridedChannelConst<Vector2f>(kShaderChannelTexCoord1, kChannelFormatFloat, 2).At(i));
            m_Tangents.push_back(mesh->GetStridedChannelConst<Vector4f>(kShaderChannelTangent, kChannelFormatFloat, 4).At(i));
        }
        m_Indices.resize(mesh->GetIndexCount());
        // Copied as 16-bit values, which reach 65,535 and so can address the patch's 50,000
        // vertices.
        std::copy_n(mesh->GetIndexBufferForWrite(), m_Indices.size(), m_Indices.begin());
        // Build hands the mesh to its caller, who has to destroy it; from here on the scene keeps
        // only the copied arrays.
        DestroySingleObject(mesh);
    }
    ~GrassScene()
    {
        DestroySingleObject(m_Data);
        DestroySingleObject(m_Texture);
        SetGfxDevice(nullptr);
    }

    // Makes a new mesh on each call from the same patch and settings, so the counts taken in the
    // constructor hold for later builds as well.
    Mesh* Build() { return m_Data->GetDetailDatabase().BuildPatchMesh(0, 0, kDetailBillboard, kTerrainSize, kTerrainSize, 1.0f); }
    // The same mesh from the precomputed vertices.
    Mesh* Write()
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemTerrain, kCreateObjectDefault));
        mesh->SetHideFlags(Object::kHideAndDontSave);
        const uint32_t count = uint32_t(m_Positions.size());
        // The mask has to name all six channels fetched below, and the views are taken only after
        // this call, since resizing sets up the memory they point into.
        mesh->ResizeVertices(count, (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor) |
                                        (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1) | (1u << kShaderChannelTangent));
        const StridedChannel<Vector3f> positions = mesh->GetStridedChannel<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
        const StridedChannel<Vector3f> normals = mesh->GetStridedChannel<Vector3f>(kShaderChannelNormal, kChannelFormatFloat, 3);
        const StridedChannel<ColorRGBA32> colors = mesh->GetStridedChannel<ColorRGBA32>(kShaderChannelColor, kChannelFormatColor, 4);
        const StridedChannel<Vector2f> uvs = mesh->GetStridedChannel<Vector2f>(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
        const StridedChannel<Vector2f> terrainUVs = mesh->GetStridedChannel<Vector2f>(kShaderChannelTexCoord1, kChannelFormatFloat, 2);
        const StridedChannel<Vector4f> tangents = mesh->GetStridedChannel<Vector4f>(kShaderChannelTangent, kChannelFormatFloat, 4);
        for (uint32_t i = 0; i < count; ++i)
        {
            // The same six channels the constructor read back are written for each vertex, so both
            // meshes carry the same data.
            positions.At(i) = m_Positions[i];
            normals.At(i) = m_Normals[i];
            colors.At(i) = m_Colors[i];
            uvs.At(i) = m_UVs[i];
            terrainUVs.At(i) = m_TerrainUVs[i];
            tangents.At(i) = m_Tangents[i];
        }
        mesh->SetIndices16(m_Indices.data(), uint32_t(m_Indices.size()), 0, kPrimitiveTriangles);
        // The bounds are worked out from the positions, so this has to follow the loop.
        mesh->RecalculateBounds();
        return mesh;
    }
    size_t GetVertexCount() const { return m_Positions.size(); }

private:
    MemoryGfxDevice m_Device;
    TerrainData* m_Data = nullptr;
    Texture2D* m_Texture = nullptr;
    std::vector<Vector3f> m_Positions, m_Normals;
    std::vector<ColorRGBA32> m_Colors;
    std::vector<Vector2f> m_UVs, m_TerrainUVs;
    std::vector<Vector4f> m_Tangents;
    std::vector<uint16_t> m_Indices;
};

void BM_WriteGrassPatchFromPrecomputedVertices(benchmark::State& state)
{
    GrassScene scene;
    // Destroying the mesh is timed here and in BM_BuildGrassPatch alike, so it weighs on both
    // sides, and meshes do not pile up over the iterations.
    for (auto _ : state)
        DestroySingleObject(scene.Write());
    // Set once after the loop, so it reports the vertices of one mesh and not a sum over
    // iterations.
    state.counters["vertices"] = double(scene.GetVertexCount());
}

void BM_BuildGrassPatch(benchmark::State& state)
{
    GrassScene scene;
    for (auto _ : state)
        DestroySingleObject(scene.Build());
    state.counters["vertices"] = double(scene.GetVertexCount());
}

void StartEngine()
{
    // The allocator and the initialisation callbacks come before the class installs, and the
    // classes before the engine start, so that they are registered by the time a scene produces
    // objects of them.
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    InstallCameraTestClasses();
    TimeManager::InstallClassCallbacks();
    Mesh::InstallClassCallbacks();
    ScriptMapper::InstallClassCallbacks();
    LightmapSettings::InstallClassCallbacks();
    TerrainData::InstallClassCallbacks();
    Terrain::InstallClassCallbacks();
    StartCameraTestEngine();
}

void StopEngine()
{
    // Undoes StartEngine in reverse: the engine stops before the cleanup callbacks run.
    StopCameraTestEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
}
} // namespace

// The results are read in pairs: the second time over the first is held against the 1.5x goal, the
// fourth over the third against the 2x goal.
BENCHMARK(BM_PlainPatchDescentFourTerrains)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CullAllTerrainsFourTerrains)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteGrassPatchFromPrecomputedVertices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGrassPatch)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    StartEngine();
    // The terrains find only the fallback shader here: their one message each is no part of the measure.
    LogCapture quiet;
    // Takes the benchmark library's own flags out of argc and argv, so the run can be filtered
    // from the command line.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The scenes are locals of the benchmark functions, so they are gone by now and nothing of
    // theirs outlives the engine.
    StopEngine();
    return 0;
}
