/*
 * Keeps the on-screen and off-screen cameras in two lists sorted by depth and renders each list on
 * request. While a list is being walked, m_InsideRender diverts additions and removals into
 * pending lists, which are applied once the walk is over, so script callbacks cannot change the
 * list under the loop. Cameras are resolved from their IDs at each use, because one may vanish
 * between two steps. The manager also holds the queue-keyed renderables and a linked list of
 * behaviours to call, and its class callbacks connect it to the camera services and hooks.
 */
#include "Runtime/Cameras/RenderManager.h"

#include <algorithm>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/CameraServices.h"
#include "Runtime/Cameras/RendererScene.h"
#include "Runtime/Cameras/ScriptImageFilters.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Modules/IVRDevice.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
RenderManager* s_RenderManager = nullptr;
// Each entry that is null falls back on its own to the answer for a single active display.
DisplayQueries s_DisplayQueries;

Camera* ResolveCamera(InstanceID id)
{
    return PPtr<Camera>(id).Resolve();
}

bool IsEnabledAndActive(const Camera& camera)
{
    return camera.GetEnabled() && camera.IsActive();
}

// The ID is taken first because the camera may be gone after culling. The pointer is then only
// compared with the live object, and the camera is touched again only if they match.
void CullAndRender(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    CameraCullData cullData;
    if (IsEnabledAndActive(camera))
        camera.CullDefault(cullData);
    // A culling callback may have disabled the camera, or destroyed it.
    if (FindLiveObject(id) == &camera && IsEnabledAndActive(camera))
        camera.Render(cullData, GetShaderGlobalState(), kRenderSetupTargets);
}
} // namespace

void SetDisplayQueries(const DisplayQueries* queries)
{
    s_DisplayQueries = queries != nullptr ? *queries : DisplayQueries();
}

int GetConnectedDisplayCount()
{
    return s_DisplayQueries.connectedDisplayCount != nullptr ? s_DisplayQueries.connectedDisplayCount() : 1;
}

bool IsDisplayActive(int display)
{
    if (s_DisplayQueries.isDisplayActive != nullptr)
        return s_DisplayQueries.isDisplayActive(display);
    return display == 0;
}

RenderManager::RenderManager()
{
    m_RenderObjectBehaviours.MakeEmptyHead();
}

RenderManager::~RenderManager()
{
    // The nodes belong to the behaviours, which may outlive the manager; left linked, they would
    // point into the destroyed list head.
    while (!m_RenderObjectBehaviours.IsEmptyHead())
        m_RenderObjectBehaviours.next->Unlink();
}

void RenderManager::InitializeClass()
{
    if (s_RenderManager == nullptr)
        s_RenderManager = new RenderManager();
    // The hook looks the manager up on each call, so the manager has to exist before the hook is
    // set. CleanupClass accordingly clears the hooks before deleting it.
    SetRenderObjectListHook([](BehaviourListNode& node) { GetRenderManager().AddRenderObjectBehaviour(node); });
    InstallScriptImageFilterHook();
    InstallCameraServices();
}

void RenderManager::CleanupClass()
{
    RemoveCameraServices();
    RemoveScriptImageFilterHook();
    SetRenderObjectListHook(nullptr);
    delete s_RenderManager;
    s_RenderManager = nullptr;
}

RenderManager& GetRenderManager()
{
    return *s_RenderManager;
}

RenderManager* GetRenderManagerPtr()
{
    return s_RenderManager;
}

void RenderManager::RemoveAll(CameraList& list, InstanceID id)
{
    list.remove(id);
}

void RenderManager::AddCamera(Camera* camera)
{
    const InstanceID id = camera != nullptr ? camera->GetInstanceID() : 0;
    if (m_InsideRender)
    {
        // Only the latest request for an ID stays queued: adding cancels a pending removal, and
        // RemoveCamera cancels a pending addition, so no ID is in both lists. Repeated additions
        // are harmless, as applying one first takes the ID out.
        RemoveAll(m_PendingRemovals, id);
        m_PendingAdditions.push_back(id);
        return;
    }
    // Clearing the ID everywhere first means that adding a listed camera again moves it to the
    // place its current depth and target texture call for.
    RemoveAll(m_PendingAdditions, id);
    RemoveAll(m_PendingRemovals, id);
    RemoveAll(m_Cameras, id);
    RemoveAll(m_OffscreenCameras, id);

    const bool offscreen = camera != nullptr && camera->GetTargetTexture() != nullptr;
    CameraList& list = offscreen ? m_OffscreenCameras : m_Cameras;
    const float depth = camera != nullptr ? camera->GetDepth() : 0.0f;
    // Inserts before the first deeper camera, so equal depths keep the order of adding: a new 0
    // among -1, 0, 0, 5 lands just before the 5. IDs that no longer resolve are passed over.
    auto position = std::find_if(list.begin(), list.end(), [depth](InstanceID other) {
        const Camera* listed = ResolveCamera(other);
        return listed != nullptr && listed->GetDepth() > depth;
    });
    list.insert(position, id);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const InstanceID id = camera != nullptr ? camera->GetInstanceID() : 0;
    RemoveAll(m_PendingAdditions, id);
    RemoveAll(m_PendingRemovals, id);
    if (m_InsideRender)
        m_PendingRemovals.push_back(id);
    else
    {
        RemoveAll(m_Cameras, id);
        RemoveAll(m_OffscreenCameras, id);
    }
    if (id == m_CurrentCamera)
        m_CurrentCamera = m_Cameras.empty() ? 0 : m_Cameras.front();
}

void RenderManager::ApplyPendingChanges()
{
    CameraList removals;
    // Swapping empties the member list first, because RemoveCamera and AddCamera edit the pending
    // lists while this loop runs.
    removals.swap(m_PendingRemovals);
    for (InstanceID id : removals)
    {
        // A camera gone since is no longer listed anywhere it could be found by ID; drop its entry.
        Camera* camera = ResolveCamera(id);
        if (camera != nullptr)
            RemoveCamera(camera);
        else
        {
            RemoveAll(m_Cameras, id);
            RemoveAll(m_OffscreenCameras, id);
        }
    }
    CameraList additions;
    additions.swap(m_PendingAdditions);
    for (InstanceID id : additions)
    {
        if (Camera* camera = ResolveCamera(id))
            AddCamera(camera);
    }
}

Camera* RenderManager::GetCurrentCamera() const
{
    return ResolveCamera(m_CurrentCamera);
}

void RenderManager::SetCurrentViewport(const int viewport[4])
{
    std::copy(viewport, viewport + 4, m_CurrentViewport);
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRender = true;
    int savedViewport[4];
    // Rendering a camera may change the current viewport, so the value from before the walk is put
    // back for whoever reads it next.
    std::copy(m_CurrentViewport, m_CurrentViewport + 4, savedViewport);
    for (InstanceID id : m_OffscreenCameras)
    {
        Camera* camera = ResolveCamera(id);
        m_CurrentCamera = camera != nullptr ? id : 0;
        if (camera != nullptr)
            CullAndRender(*camera);
    }
    SetCurrentViewport(savedViewport);
    // The flag must drop before the pending changes are applied; otherwise AddCamera and
    // RemoveCamera would only queue them again.
    m_InsideRender = false;
    ApplyPendingChanges();
}

void RenderManager::RenderCameras()
{
    m_InsideRender = true;
    RendererScene* scene = GetRendererScenePtr();
    for (InstanceID id : m_Cameras)
    {
        Camera* camera = ResolveCamera(id);
        if (camera == nullptr)
            continue;
        // Display 0 is drawn without asking; the query matters only for the others.
        if (camera->GetTargetDisplay() != 0 && !IsDisplayActive(int(camera->GetTargetDisplay())))
            continue;
        // Done per camera rather than once, since the callbacks of one camera can change the scene
        // for the next.
        if (scene != nullptr)
            scene->UpdateOcclusionIfDirty();
        m_CurrentCamera = id;
        if (IsEnabledAndActive(*camera) && camera->IsStereoEnabled() && GetIVRDevice() != nullptr)
            camera->RenderStereo(kRenderSetupTargets);
        else
            CullAndRender(*camera);
        if (scene != nullptr)
            scene->ApplyPendingRemovals();
    }
    m_InsideRender = false;
    ApplyPendingChanges();
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    for (InstanceID id : m_Cameras)
    {
        if (Camera* camera = ResolveCamera(id))
            camera->UpdateImplicitAspect();
    }
}

void RenderManager::AddRenderable(Renderable* renderable, int queue)
{
    m_Renderables.emplace(queue, renderable);
}

void RenderManager::RemoveRenderable(Renderable* renderable)
{
    // The map is keyed by queue, so finding a renderable takes a full walk; erase returns the next
    // valid iterator.
    for (auto it = m_Renderables.begin(); it != m_Renderables.end();)
        it = it->second == renderable ? m_Renderables.erase(it) : std::next(it);
}

void RenderManager::AddRenderObjectBehaviour(BehaviourListNode& node)
{
    // Unlinking first turns a repeated registration into a move to the end, since inserting before
    // the head appends.
    node.Unlink();
    node.InsertBefore(m_RenderObjectBehaviours);
}

void RenderManager::CallOnRenderObject()
{
    // The cast is unchecked, so only MonoBehaviour nodes may be put in this list.
    CallOnRenderObject([](Behaviour& behaviour) { static_cast<MonoBehaviour&>(behaviour).CallRenderObject(); });
}

void RenderManager::CallOnRenderObject(void (*call)(Behaviour& behaviour))
{
    WalkBehaviourListSafely(m_RenderObjectBehaviours, call);
}

void FlushPendingRendererUpdates()
{
    Renderer::ProcessPendingUpdates();
}
