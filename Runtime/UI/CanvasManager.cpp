/*
 * Keeps the global list of canvases and, for each canvas, the set of renderers whose records are
 * out of date, and runs frame steps over that list. Renderers queue themselves under their current
 * canvas, and SyncDirtyRenderers drains one canvas's set into its records. Walks that may run
 * scripts go through VisitCanvasesThroughScripts, because the list can change under them.
 */
#include "Runtime/UI/CanvasManager.h"

#include <algorithm>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
CanvasManager* s_CanvasManager = nullptr;
} // namespace

CanvasManager* GetCanvasManagerPtr()
{
    return s_CanvasManager;
}

void CreateCanvasManager()
{
    if (s_CanvasManager == nullptr)
        s_CanvasManager = ZOLVA_NEW(CanvasManager, kMemRenderer)();
}

void DestroyCanvasManager()
{
    ZOLVA_DELETE(s_CanvasManager, kMemRenderer);
    s_CanvasManager = nullptr;
}

void CanvasManager::AddCanvas(Canvas& canvas)
{
    if (canvas.GetRenderMode() != Canvas::kRenderModeOverlay)
    {
        m_Canvases.push_back(&canvas);
        return;
    }
    // Inserts before the first canvas with a greater order, so equal orders keep their arrival
    // order: a new 2 among overlays 0, 2, 5 lands between 2 and 5.
    auto later = std::find_if(m_Canvases.begin(), m_Canvases.end(),
                              [&](const Canvas* listed) { return listed->GetSortingOrder() > canvas.GetSortingOrder(); });
    m_Canvases.insert(later, &canvas);
}

void CanvasManager::RemoveCanvas(Canvas& canvas)
{
    auto found = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
    if (found != m_Canvases.end())
        m_Canvases.erase(found);
    // Runs even for a canvas that was not listed, since renderers can wait for one.
    ForgetDirtyRenderers(canvas);
}

void CanvasManager::SortCanvases()
{
    std::sort(m_Canvases.begin(), m_Canvases.end(), [](const Canvas* a, const Canvas* b) {
        const int mode = a->GetRenderMode();
        if (mode != b->GetRenderMode())
            return false;
        if (mode == Canvas::kRenderModeCamera)
            return a->GetPlaneDistance() > b->GetPlaneDistance();
        if (mode == Canvas::kRenderModeOverlay)
            return a->GetSortingOrder() < b->GetSortingOrder();
        return false;
    });
}

int CanvasManager::GetRenderOrder(const Canvas& canvas) const
{
    return int(std::find(m_Canvases.begin(), m_Canvases.end(), &canvas) - m_Canvases.begin());
}

void CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer)
{
    // The set drops duplicates, so a renderer may register after each change and is still synced
    // once.
    if (canvas != nullptr)
        m_DirtyRenderers[canvas].insert(&renderer);
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer)
{
    if (canvas == nullptr)
        return;
    auto found = m_DirtyRenderers.find(canvas);
    if (found != m_DirtyRenderers.end())
        found->second.erase(&renderer);
}

void CanvasManager::SyncDirtyRenderers(Canvas& canvas)
{
    auto found = m_DirtyRenderers.find(&canvas);
    if (found == m_DirtyRenderers.end())
        return;
    // SyncDirtyState must not add or remove renderers of this canvas, since the set is being
    // walked. A renderer that returns early, such as an inactive one, leaves the queue but keeps
    // its dirty bits.
    for (CanvasRenderer* renderer : found->second)
        renderer->SyncDirtyState();
    // The entry goes, so that a canvas with nothing to sync finds none the next time.
    m_DirtyRenderers.erase(found);
}

void CanvasManager::ForgetDirtyRenderers(const Canvas& canvas)
{
    m_DirtyRenderers.erase(&canvas);
}

// The scripts a canvas's rect tells of its new size ("OnRectTransformDimensionsChange") may
// destroy canvases, which leave the list: the walk goes on after the canvas it served wherever
// that now stands (where it is gone, at the place it left).
template<class Visit>
void VisitCanvasesThroughScripts(const std::vector<Canvas*>& canvases, const Visit& visit)
{
    for (size_t i = 0; i < canvases.size();)
    {
        Canvas* canvas = canvases[i];
        // Read before the visit, after which canvas may point at freed memory.
        const InstanceID id = canvas->GetInstanceID();
        const uint32_t tableChanges = InstanceIDMap::GetChangeCount();
        visit(*canvas);
        // The change count spares the lookup when the ID table did not change. A destroyed canvas
        // has left the list, so i already stands at the next one: with B gone from A, B, C, index
        // 1 is C.
        if (InstanceIDMap::GetChangeCount() != tableChanges && FindLiveObject(id) != canvas)
            continue;
        // Still in place, so step on. If A was removed while B was visited, B is found at 0 and
        // the walk resumes at 1, on C. A live canvas that left the list leaves i where it was.
        if (i < canvases.size() && canvases[i] == canvas)
            ++i;
        else if (auto found = std::find(canvases.begin(), canvases.end(), canvas); found != canvases.end())
            i = size_t(found - canvases.begin()) + 1;
    }
}

void CanvasManager::PreUpdate()
{
    if (s_CanvasManager == nullptr)
        return;
    VisitCanvasesThroughScripts(s_CanvasManager->m_Canvases, [](Canvas& canvas) { canvas.UpdateCanvasRectTransform(false); });
}

void CanvasManager::UpdateCameraCanvases()
{
    if (s_CanvasManager == nullptr)
        return;
    VisitCanvasesThroughScripts(s_CanvasManager->m_Canvases, [](Canvas& canvas) {
        if (canvas.GetRenderMode() != Canvas::kRenderModeCamera)
            return;
        // Zero means that no change is reported, and then no message is sent.
        if (const int changes = canvas.PlaceInFrontOfCamera())
            canvas.GetGameObject().GetTransform()->SendTransformChanged(changes);
    });
}

void CanvasManager::SendWillRenderCanvases()
{
    // Looked up on every call: the managed UI may be loaded after the canvas classes start.
    ScriptingMethod* method = FindScriptingMethod("ZolvaEngine.dll", "ZolvaEngine", "Canvas", "SendWillRenderCanvases");
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.InvokeIgnoringException();
}
