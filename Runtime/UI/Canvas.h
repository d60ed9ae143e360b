#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/UI/CanvasBatchBuilder.h"
#include "Runtime/UI/CanvasElementList.h"

class Camera;
class Material;
class RectTransform;
class Shader;

// The material a canvas's batches last drew with and its shader, resolved, with what shows that
// they still are: the same material ID and the same shader reference in it, with no object made
// or destroyed since (the object table's change count).
struct CanvasDrawMaterial
{
    InstanceID id = 0;
    uint32_t objectTableChanges = 0;
    InstanceID shaderID = 0;
    Material* material = nullptr;
    Shader* shader = nullptr;
    bool resolved = false;
};

// The behaviour at the top of a UI hierarchy. It decides where its UI lives (over the screen after
// every camera, in front of one camera, or in the world), drives its game object's rect transform
// to match, keeps the tree of nested canvases, carries the sorting values and scale factor, and
// owns the element list and the batch meshes built from it. Main thread only.
class Canvas : public Behaviour
{
public:
    enum
    {
        kClassID = 223
    };
    enum RenderMode
    {
        kRenderModeOverlay = 0,
        kRenderModeCamera = 1,
        kRenderModeWorld = 2
    };

    explicit Canvas(MemLabelId label);
    ~Canvas() override;

    int GetClassIDVirtual() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Keeps the scale factor at 0.001 or more, moves the canvas between its parent's nested list
    // and the manager's list as its sorting override says, re-sorts overlay canvases and adds a
    // missing rect transform.
    void CheckConsistency() override;
    void CleanupBeforeDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "Canvas"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The root's mode; a camera-mode root whose camera does not resolve counts as overlay.
    int GetRenderMode() const;
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    Canvas& GetRootCanvas();
    const Canvas& GetRootCanvas() const;
    // The root canvas's resolved camera, or null.
    Camera* GetCamera() const;
    float GetScaleFactor() const { return GetRootCanvas().m_ScaleFactor; }
    float GetReferencePixelsPerUnit() const { return GetRootCanvas().m_ReferencePixelsPerUnit; }
    // Both apply to the root canvas, store at least 0.0001 and tell the hierarchy
    // "OnRectTransformDimensionsChange"; an equal value (or a NaN scale) changes nothing.
    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);
    bool GetPixelPerfect() const;
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    int16_t GetCachedSortingLayerValue() const { return m_CachedSortingLayerValue; }
    int GetSortingLayerID() const { return m_SortingLayerID; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    float GetPlaneDistance() const { return m_PlaneDistance; }

    // Stored values the managed UI and the loader set; they take effect at the next placement,
    // consistency check or update.
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    void SetCamera(Camera* camera);
    void SetPlaneDistance(float distance) { m_PlaneDistance = distance; }
    void SetPixelPerfect(bool value) { m_PixelPerfect = value; }
    void SetOverridePixelPerfect(bool value) { m_OverridePixelPerfect = value; }
    void SetSortingOrder(int16_t order) { m_SortingOrder = order; }
    void SetOverrideSorting(bool value) { m_OverrideSorting = value; }
    void SetSortingLayerID(int id);

    // Drives the rect transform of a root overlay or camera canvas: size, scale and (overlay)
    // position; then the nested canvases, with camera placement.
    void UpdateCanvasRectTransform(bool placeInFrontOfCamera);
    // Puts a camera-mode root at the plane distance in front of its camera, without notification;
    // returns the transform change bits it caused.
    int PlaceInFrontOfCamera();
    Matrix4x4f GetOverlayProjection() const;
    Matrix4x4f GetRootLocalToWorld() const;
    Matrix4x4f GetRootWorldToLocal() const;
    // The union of the batch meshes' bounds of this canvas and its nested canvases.
    const MinMaxAABB& GetBounds();

    // The group alpha of the whole canvas: the groups from its game object up to its parent
    // canvas's, times the parent canvas's alpha.
    float GetCanvasAlpha() const;
    // Brings the element list and batch meshes up to date; true when any batch exists.
    bool UpdateCanvas();
    void RebuildElementList();
    void MakeNestedCanvasRecord(Canvas& nested, CanvasElementRecord& record);
    void AssignAbsoluteDepths();

    void UpdateParentCanvas();
    void OnTransformChanged(int mask);

    // The game object's transform when it is a rect transform, else null.
    RectTransform* GetRectTransform() const;
    CanvasElementList& GetElementList() { return m_ElementList; }
    const CanvasBatchMeshes& GetBatchMeshes() const { return m_BatchMeshes; }
    const std::vector<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    float GetNestedOrder() const { return m_NestedOrder; }
    void MarkBoundsDirty() { m_BoundsDirty = 1; }
    CanvasDrawMaterial& GetDrawMaterial() { return m_DrawMaterial; }

    // The ordering of nested canvases after a rebuild.
    static bool NestedCanvasLess(const Canvas* a, const Canvas* b);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    enum
    {
        kCameraMetaFlags = 2048,
        kSortingMetaFlags = 1
    };

    static void InitializeClass();
    static void CleanupClass();
    static void OnTransformChangedMessage(Object* receiver, int, MessageArgument& argument);
    static void OnCanvasHierarchyChangedMessage(Object* receiver, int, MessageArgument&);

    void BroadcastDimensionsChange();
    void MarkBoundsDirtyUpward();
    // Leaves the manager's list or the parent's nested list, whichever holds the canvas.
    void LeavePlace();
    void TakePlace();
    void AssignAbsoluteDepths(int& counter);
    // Releases every handle of the element list, frees it and forgets the renderers' pending syncs.
    void ClearElementList();

    int32_t m_RenderMode = kRenderModeWorld;
    PPtr<Camera> m_Camera;
    CanvasElementList m_ElementList;
    CanvasBatchMeshes m_BatchMeshes;
    Canvas* m_ParentCanvas = nullptr;
    float m_NestedOrder = 0.0f;
    float m_ScaleFactor = 1.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    bool m_PixelPerfect = false;
    bool m_OverridePixelPerfect = false;
    bool m_ReceivesEvents = true;
    float m_PlaneDistance = 100.0f;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    bool m_OverrideSorting = false;
    MinMaxAABB m_Bounds;
    uint8_t m_BoundsDirty = 1;
    int16_t m_CachedSortingLayerValue = 0;
    std::vector<Canvas*> m_NestedCanvases;
    // The last overlay projection and what it was made from.
    struct OverlayProjection
    {
        float screen[2] = {0.0f, 0.0f};
        Matrix4x4f rootLocalToWorld, projection;
        bool valid = false;
    };
    mutable OverlayProjection m_OverlayProjection;
    CanvasDrawMaterial m_DrawMaterial;
};

template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera", kCameraMetaFlags);
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kSortingMetaFlags);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kSortingMetaFlags);
}
