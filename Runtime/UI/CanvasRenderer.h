#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/InstanceID.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/UI/CanvasElementList.h"

class Canvas;
class Material;
class Texture;
struct UIVertex;

// Hands one UI graphic's geometry to the canvas that contains it. The managed UI library sets
// vertices, colour, material and mask flag; the renderer keeps its own copy, remembers what
// changed in dirty bits and copies only that into its record(s) when the canvas updates. A mask
// owns a second record, drawn after its descendants, that clears the stencil again.
// Main thread only.
class CanvasRenderer : public Component
{
public:
    enum
    {
        kClassID = 222
    };

    // What SyncDirtyState refreshes in the records.
    enum DirtyBits : uint16_t
    {
        kDirtyRect = 0x1,
        kDirtyMatrix = 0x2,
        kDirtyBounds = 0x4,
        kDirtyMaterial = 0x8,
        kDirtyMaskKind = 0x10,
        kDirtyVertices = 0x20,
        kDirtyColor = 0x40,
        kDirtyAlpha = 0x80,
        kDirtyOrder = 0x100,
        kDirtyForce = 0x200, // copy even while the game object is inactive
        kDirtyAll = 0x1ff
    };
    // Which record PlaceInCanvas allocates.
    enum
    {
        kPlacePrimary = 0,
        kPlacePrimaryMask = 1,
        kPlaceUnmask = 2
    };

    explicit CanvasRenderer(MemLabelId label) : Component(label) {}
    ~CanvasRenderer() override;

    int GetClassIDVirtual() const override { return kClassID; }
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "CanvasRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The state the UI sets; each registers the renderer as dirty with its canvas.
    // The vertices are copied; count 0 frees them.
    void SetVertices(const UIVertex* vertices, int count);
    // Marks the colour dirty even when it is unchanged.
    void SetColor(const ColorRGBA& color);
    const ColorRGBA& GetColor() const { return m_Color; }
    // Nothing happens when neither changes. A mask derives its stencil materials from the material.
    void SetMaterial(Material* material, Texture* texture);
    void SetIsMask(bool isMask);
    bool GetIsMask() const { return m_IsMask; }
    // No vertices, white, no material or texture; copied at the next update even while inactive.
    void Clear();
    // -1 until the renderer's canvas placed it.
    int GetAbsoluteDepth() const { return m_Primary.IsPlaced() ? m_Primary.absoluteDepth : -1; }

    // The rebuild of a canvas: finds this renderer's nearest canvas and, when it is `canvas`,
    // gives the renderer a record there (which: kPlace*). Returns the nearest canvas (or null).
    Canvas* PlaceInCanvas(Canvas& canvas, int which);
    // Copies the dirty state into the placed records and clears the bits; skipped (bits kept)
    // while the game object is inactive unless kDirtyForce is set.
    void SyncDirtyState();

    // The renderer's canvas, or null; a destroyed canvas reads as null.
    Canvas* GetCanvas() const;
    uint16_t GetDirtyFlags() const { return m_DirtyFlags; }
    InstanceID GetMaterialID() const { return m_Material; }
    InstanceID GetMaskMaterialID() const { return m_MaskMaterial; }
    InstanceID GetUnmaskMaterialID() const { return m_UnmaskMaterial; }
    InstanceID GetTextureID() const { return m_Texture; }
    int GetVertexCount() const { return m_VertexCount; }
    const CanvasElementHandle& GetPrimaryHandle() const { return m_Primary; }
    const CanvasElementHandle& GetUnmaskHandle() const { return m_Unmask; }

    void OnTransformChanged(int mask);
    void OnCanvasGroupChanged();

    static void RegisterClass();
    static void InstallClassCallbacks();

    // The nearest enabled-or-not canvas on the game object or above it, or null.
    static Canvas* FindNearestCanvas(const GameObject& gameObject);

private:
    static void InitializeClass();

    void MarkDirty(uint16_t bits);
    void RegisterDirty();
    void UnregisterDirty();
    void SetCanvas(Canvas* canvas);
    // Marks the hierarchy of the canvas and of its parent canvases up to the first with records.
    static void MarkCanvasHierarchyDirty(Canvas& canvas);
    void FreeVertices();
    // The records keep the vertex array they were last synced with, and a batch rebuild reads
    // them before an inactive renderer syncs again: they follow every reallocation at once.
    void PointRecordsAtVertices();
    void CreateStencilMaterials();
    void DestroyStencilMaterials();
    void SyncHandle(CanvasElementHandle& handle, bool isUnmask, uint16_t bits);

    ColorRGBA m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    UIVertex* m_Vertices = nullptr;
    int32_t m_VertexCount = 0;
    InstanceID m_Material = 0;
    InstanceID m_MaskMaterial = 0;
    InstanceID m_UnmaskMaterial = 0;
    InstanceID m_Texture = 0;
    uint16_t m_DirtyFlags = 0;
    bool m_IsMask = false;
    // Held by instance ID: the canvas may be destroyed while the renderer lives on.
    InstanceID m_Canvas = 0;
    CanvasElementHandle m_Primary;
    CanvasElementHandle m_Unmask;
};

template<class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
}
