#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class Camera;
class Canvas;
class CanvasRenderer;

// The canvases to draw and the renderers waiting to be copied into their canvases. One instance,
// created by the canvas class's initialisation and destroyed by its clean-up. Canvases enter and
// leave through enabling, disabling, parent changes and consistency checks; the manager borrows
// them and the renderers. Main thread only.
class CanvasManager
{
public:
    // Roots, and nested canvases with a sorting override, in drawing order; overlay canvases by
    // ascending sorting order.
    void AddCanvas(Canvas& canvas);
    // Removes the first match and forgets its renderers' pending syncs.
    void RemoveCanvas(Canvas& canvas);
    void SortCanvases();
    // Index in the list, or the list size when absent.
    int GetRenderOrder(const Canvas& canvas) const;
    const std::vector<Canvas*>& GetCanvases() const { return m_Canvases; }

    // No effect for a null canvas.
    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer);
    // Syncs every renderer waiting for the canvas, in address order, then forgets them.
    void SyncDirtyRenderers(Canvas& canvas);
    // Forgets every renderer waiting for a canvas that leaves, so that none is synced into
    // another canvas made later at the same address.
    void ForgetDirtyRenderers(const Canvas& canvas);

    // The frame's canvas work (registered in the player loop and the camera callbacks).
    // Rect transforms of every listed canvas, without camera placement.
    static void PreUpdate();
    // Camera-mode canvases in front of their cameras.
    static void UpdateCameraCanvases();
    // Tells the managed UI to rebuild layouts and graphics ("SendWillRenderCanvases").
    static void SendWillRenderCanvases();
    static void SubmitWorldCanvases();
    static void SubmitCameraCanvases();
    // For a camera rendered on request: the world canvases and the camera canvases of that camera.
    static void SubmitCanvasesForCamera(Camera& camera);
    // Overlay canvases, drawn straight to the device after every camera.
    static void RenderOverlays();
    // Overlay canvases and their nested canvases brought up to date as drawing them would, for
    // frames that draw nothing.
    static void UpdateOverlays();

private:
    std::vector<Canvas*> m_Canvases;
    std::map<const Canvas*, std::set<CanvasRenderer*>> m_DirtyRenderers;
};

// Null outside the canvas class's life.
CanvasManager* GetCanvasManagerPtr();
void CreateCanvasManager();
void DestroyCanvasManager();
