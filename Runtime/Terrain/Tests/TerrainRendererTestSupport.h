/*
 * Supplies the setting for terrain drawing tests: a device that logs what it is asked to do, and a
 * fixture that makes it current and builds cameras and terrains. A test makes its objects through
 * the helpers, lets a terrain renderer or manager fill a camera's list, and then reads that list
 * or draws it. Drawing leaves its trace in the device's counters and event list, which nothing
 * here resets, so they add up over a test. What the helpers make is destroyed in TearDown, after
 * the cameras' lists have been emptied.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Meshes/IntermediateRenderer.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

// A memory device that also counts the buffers it makes and deletes, the usage of every upload
// and the order of property blocks and draws ("properties", "draw").
class TerrainRecordingDevice : public MemoryGfxDevice
{
public:
    VertexBuffer* CreateVertexBuffer() override
    {
        // Counted before the call is passed on, so the in-memory buffers work as usual.
        ++vertexBuffersMade;
        return MemoryGfxDevice::CreateVertexBuffer();
    }
    void DeleteVertexBuffer(VertexBuffer* buffer) override
    {
        ++vertexBuffersDeleted;
        MemoryGfxDevice::DeleteVertexBuffer(buffer);
    }
    IndexBuffer* CreateIndexBuffer() override
    {
        ++indexBuffersMade;
        return MemoryGfxDevice::CreateIndexBuffer();
    }
    void DeleteIndexBuffer(IndexBuffer* buffer) override
    {
        ++indexBuffersDeleted;
        MemoryGfxDevice::DeleteIndexBuffer(buffer);
    }
    void UpdateVertexBuffer(VertexBuffer* buffer, int usage, int flags, int size, const void* data) override
    {
        vertexUsages.push_back(usage);
        MemoryGfxDevice::UpdateVertexBuffer(buffer, usage, flags, size, data);
    }
    void UpdateIndexBuffer(IndexBuffer* buffer, int usage, int flags, int size, const void* data) override
    {
        indexUsages.push_back(usage);
        MemoryGfxDevice::UpdateIndexBuffer(buffer, usage, flags, size, data);
    }
    void SetShaderPropertyBlock(const ShaderPropertyBlockEntry*, size_t, const uint32_t*, size_t) override
    {
        // Only noted and not passed to the base, unlike the other overrides here. Its place in the
        // list relative to "draw" is what a test can check.
        events.push_back("properties");
    }
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns& channels) override
    {
        events.push_back("draw");
        MemoryGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
    }

    int vertexBuffersMade = 0;
    int vertexBuffersDeleted = 0;
    int indexBuffersMade = 0;
    int indexBuffersDeleted = 0;
    std::vector<int> vertexUsages;
    std::vector<int> indexUsages;
    std::vector<std::string> events;
};

// The recording device as the current device, a 200 x 100 window, a time manager counting frames,
// and cameras and materials made for the test.
class TerrainRendererTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        // Has to follow the base SetUp, which makes its own plain memory device current.
        SetGfxDevice(&device);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 200.0f, 100.0f));
        // Made directly and not through Make, so the fixture owns it and TearDown has to destroy
        // it.
        time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotTimeManager, time);
    }
    void TearDown() override
    {
        // The lists refer to renderers that terrains own, so they are emptied before the base
        // destroys the kept objects in reverse order of making. A camera that the test has already
        // destroyed resolves to null and is skipped.
        for (const PPtr<Camera>& camera : m_Cameras)
            if (Camera* live = camera.Resolve())
                live->GetIntermediateRenderers().Clear(0);
        m_Cameras.clear();
        TerrainTest::TearDown();
        // The slot is cleared before the time manager is destroyed, and both wait until the kept
        // objects are gone, so these can still find it while they are being destroyed.
        SetGameManagerAt(kGameManagerSlotTimeManager, nullptr);
        DestroySingleObject(time);
        GetRenderManager().SetCurrentCameraID(0);
    }

    // A camera at position looking along +z, field of view 60, near plane 0.3.
    Camera& MakeCamera(const Vector3f& position)
    {
        GameObject* object = CreateGameObjectWithTransform("camera");
        // Only the game object is kept; the camera component goes with it.
        Keep(object);
        std::string error;
        auto* camera = static_cast<Camera*>(AddComponent(*object, Camera::kClassID, nullptr, &error));
        // An ASSERT needs a function that returns void, so a failure here is recorded without
        // leaving the helper.
        EXPECT_NE(nullptr, camera) << error;
        camera->SetFieldOfView(60.0f);
        camera->SetNear(0.3f);
        object->GetTransform()->SetPosition(position);
        m_Cameras.push_back(PPtr<Camera>(camera));
        return *camera;
    }
    Material* MakeMaterial() { return Make<Material>(Material::kClassID); }
    // An enabled terrain of data on its own game object at position, in layer.
    Terrain& MakeTerrain(TerrainData* data, const Vector3f& position = Vector3f(0, 0, 0), int layer = 0)
    {
        GameObject* object = CreateGameObjectWithTransform("terrain");
        Keep(object);
        // Position and layer are set before the terrain component is added, so it finds them in
        // place from the start. The data follows last, which means that the component first exists
        // without any.
        object->GetTransform()->SetPosition(position);
        object->SetLayer(uint32_t(layer));
        std::string error;
        auto* terrain = static_cast<Terrain*>(AddComponent(*object, kTerrainClassID, nullptr, &error));
        EXPECT_NE(nullptr, terrain) << error;
        terrain->SetTerrainData(data);
        return *terrain;
    }

    // The renderers the camera was given, in order.
    static std::vector<QuadTreeNodeRenderer*> RenderersOf(Camera& camera)
    {
        std::vector<QuadTreeNodeRenderer*> renderers;
        // The cast is unchecked, so the camera's list may hold nothing but terrain patch
        // renderers.
        for (const SceneNode& node : camera.GetIntermediateRenderers().GetSceneNodes())
            renderers.push_back(static_cast<QuadTreeNodeRenderer*>(node.renderer));
        return renderers;
    }
    // Draws the camera's renderers, then clears its list as the camera does after rendering.
    static void DrawAndClear(Camera& camera)
    {
        // Goes through a copy of the pointers, so the list itself is touched only by the clear
        // that follows.
        for (QuadTreeNodeRenderer* renderer : RenderersOf(camera))
            renderer->Render(0, ChannelAssigns());
        camera.GetIntermediateRenderers().Clear(0);
    }
    // Drawn nodes as "level:x,z", finest level first.
    static std::vector<std::string> DrawnNodes(TerrainRenderer& renderer)
    {
        std::vector<std::string> drawn;
        for (int level = 0; level <= renderer.GetLevels(); ++level)
        {
            // The side length halves with each level: for 2 levels it is 4, then 2, then 1 for the
            // root. Nodes are visited row by row in z, so "0:1,0" comes before "0:0,1".
            const int count = 1 << (renderer.GetLevels() - level);
            for (int z = 0; z < count; ++z)
                for (int x = 0; x < count; ++x)
                    if (renderer.FindNode(x, z, level)->state == QuadTreeNode::kDrawn)
                        drawn.push_back(std::to_string(level) + ":" + std::to_string(x) + "," + std::to_string(z));
        }
        return drawn;
    }
    static void SetErrors(TerrainData& data, float error)
    {
        // Replaces the errors from FillGrid, which are the patch's own index, with one value for
        // all patches, so that no patch is favoured when levels are picked. Zero keeps patches
        // coarse, and a huge value splits them.
        dynamic_array<float>& errors = HeightmapTestAccess::Errors(data.GetHeightmap());
        std::fill(errors.begin(), errors.end(), error);
    }

    TerrainRecordingDevice device;
    TimeManager* time = nullptr;

private:
    // Held as PPtr and not as raw pointers, because a test may destroy a camera before TearDown
    // goes through them.
    std::vector<PPtr<Camera>> m_Cameras;
};
