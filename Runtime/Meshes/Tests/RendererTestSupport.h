#pragma once

#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Meshes/IntermediateRenderer.h"
#include "Runtime/Meshes/RendererServices.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/SceneNode.h"

enum
{
    kTestRendererClassID = 298,
    kVisibilityRecorderClassID = 297
};

// A concrete renderer with settable local bounds.
class TestRenderer : public Renderer
{
public:
    explicit TestRenderer(MemLabelId label) : Renderer(kRendererMesh, label) {}
    int GetClassIDVirtual() const override { return kTestRendererClassID; }
    bool Render(int, const ChannelAssigns&) override { return false; }
    void UpdateLocalAABB() override
    {
        m_LocalAABB = localBounds;
        ++localBoundsUpdates;
    }

    static void RegisterClass();

    AABB localBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
    int localBoundsUpdates = 0;
};

// Records "OnBecameVisible"/"OnBecameInvisible" sent to its game object.
class VisibilityRecorder : public Component
{
public:
    explicit VisibilityRecorder(MemLabelId label) : Component(label) {}
    int GetClassIDVirtual() const override { return kVisibilityRecorderClassID; }

    static void RegisterClass();
    static void InitializeClass();
};
std::vector<std::string>& VisibilityMessages();

// A renderer scene that records what renderers ask of it; installed for a test's lifetime.
class RecordingScene
{
public:
    RecordingScene();
    ~RecordingScene();

    bool locked = false;
    std::vector<BaseRenderer*> added;
    std::vector<int> removed;
    dynamic_array<SceneNode> nodes;
    dynamic_array<AABB> bounds;
    std::vector<int> dirtyBounds;
    IntermediateRenderers sceneList;
    IntermediateRenderers cameraList;
    // The drawing camera's matrices, while hasCamera is set.
    bool hasCamera = false;
    Matrix4x4f worldToCamera;
    Matrix4x4f cameraToWorld;

    static RecordingScene* s_Current;
};
