#pragma once

#include <list>
#include <map>

#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/InstanceID.h"

class Camera;
struct CameraCullData;
struct ShaderGlobalState;

// Drawn by the forward and vertex-lit loops when their render queue reaches the key it was
// registered at (halos, projectors). Not owned by the render manager.
class Renderable
{
public:
    virtual ~Renderable() = default;
    // Draws for the render manager's current camera with that camera's cull data.
    virtual void RenderRenderable(const CameraCullData& cullData, ShaderGlobalState& passState) = 0;
};

// What the shell tells the cameras about its screens; without it there is one display, and it is
// active.
struct DisplayQueries
{
    int (*connectedDisplayCount)() = nullptr;
    bool (*isDisplayActive)(int display) = nullptr;
};
// The table is copied; null removes it.
void SetDisplayQueries(const DisplayQueries* queries);
int GetConnectedDisplayCount();
bool IsDisplayActive(int display);

// The process-wide registry of enabled cameras in depth order and the frame's entry to
// rendering. Cameras are held by instance ID and looked up whenever used; an ID that no longer
// resolves is skipped. Changes made while a render entry point runs are queued and applied when
// it ends. Created and destroyed by the graphics settings' class callbacks. Main thread only.
class RenderManager
{
public:
    using CameraList = std::list<InstanceID>;
    using Renderables = std::multimap<int, Renderable*>;

    RenderManager();
    ~RenderManager();

    static void InitializeClass();
    static void CleanupClass();

    // A null camera stands for ID 0.
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);

    // The per-frame entry points, off-screen cameras first.
    void RenderOffscreenCameras();
    void RenderCameras();

    InstanceID GetCurrentCameraID() const { return m_CurrentCamera; }
    void SetCurrentCameraID(InstanceID camera) { m_CurrentCamera = camera; }
    Camera* GetCurrentCamera() const;

    // The back buffer's rectangle; on-screen cameras with an implicit aspect follow it.
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    void SetWindowRect(const Rectf& rect);
    // The pixel viewport (x, y, width, height) of the camera last set up for rendering.
    const int* GetCurrentViewport() const { return m_CurrentViewport; }
    void SetCurrentViewport(const int viewport[4]);

    const CameraList& GetOnscreenCameras() const { return m_Cameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffscreenCameras; }
    bool IsInsideRender() const { return m_InsideRender; }

    // A new entry goes after those of the same queue; removal erases every entry of the renderable.
    void AddRenderable(Renderable* renderable, int queue);
    void RemoveRenderable(Renderable* renderable);
    const Renderables& GetRenderables() const { return m_Renderables; }

    // Behaviours whose script has "OnRenderObject"; the node is the behaviour's own.
    void AddRenderObjectBehaviour(BehaviourListNode& node);
    // Calls "OnRenderObject" on every listed behaviour once; one that unlinks itself or another
    // during its call leaves the walk consistent, and one linked meanwhile waits for the next call.
    void CallOnRenderObject();
    // The same walk with another call per behaviour.
    void CallOnRenderObject(void (*call)(Behaviour& behaviour));

private:
    static void RemoveAll(CameraList& list, InstanceID id);
    void ApplyPendingChanges();

    InstanceID m_CurrentCamera = 0;
    CameraList m_Cameras;
    CameraList m_OffscreenCameras;
    CameraList m_PendingAdditions;
    CameraList m_PendingRemovals;
    bool m_InsideRender = false;
    Rectf m_WindowRect{0.0f, 0.0f, 128.0f, 128.0f};
    int m_CurrentViewport[4] = {0, 0, 128, 128};
    Renderables m_Renderables;
    BehaviourListLink m_RenderObjectBehaviours;
};

// The manager; only between InitializeClass and CleanupClass.
RenderManager& GetRenderManager();
// Null before InitializeClass and after CleanupClass.
RenderManager* GetRenderManagerPtr();

// Lets the renderers that changed since the last frame update their scene records. Called before
// rendering, by stand-alone and cube-map renders and after a level load.
void FlushPendingRendererUpdates();
