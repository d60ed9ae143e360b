#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/Textures/Sprites/RendererList.h"
#include "Runtime/Textures/Sprites/SpriteOutline.h"
#include "Runtime/Textures/Sprites/SpriteRenderData.h"

enum SpriteClassID : int
{
    kSpriteClassID = 213
};

// A rectangle of a Texture2D with a ready-made mesh for drawing it: the rectangle in the source
// texture, the pivot, a nine-slice border, the pixels-per-unit scale and the render data. Sprites
// come only from serialized files; the first awake computes the vertex texture coordinates.
// Renderers that draw a sprite register in its renderer list and are told when it goes away; a
// batched draw that reads its arrays records a device fence, waited on before they are freed.
// Main thread only.
class Sprite : public NamedObject
{
public:
    explicit Sprite(MemLabelId label);
    ~Sprite() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kSpriteClassID; }
    ZOLVA_TRANSFER_SLOTS

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    uint32_t GetExtrude() const { return m_Extrude; }
    RendererList& GetDependentRenderers() { return m_DependentRenderers; }

    // Local bounds of the rectangle around the pivot, moved by (offsetX, offsetY); z extent 0.1.
    AABB CalculateBounds(float offsetX, float offsetY) const;
    // Transparent pixels trimmed around the texture rectangle: left, bottom, right, top.
    Vector4f GetPadding() const;
    // (xMin, yMin, xMax, yMax) of the texture rectangle in texture coordinates, and of the same
    // inset by the border; (0, 0, 1, 1) without a loadable texture.
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;
    // Replaces paths by the outline of the opaque pixels of the rectangle, in local units. A
    // negative extrude uses the sprite's own. Leaves paths as they were when the texture is
    // missing, its pixels cannot be read or the rectangle does not fit it.
    void GenerateOutline(int alphaTolerance, int holeDetection, SpriteOutlinePaths& paths, int extrude, float detail) const;

    // A batched draw reading this sprite's arrays ends at the device's CPU fence.
    void SetDrawFence(uint32_t fence)
    {
        m_DrawFence = int32_t(fence);
        m_DrawFencePending = true;
    }
    bool IsDrawFencePending() const { return m_DrawFencePending; }

    // After texture GPU sizes may have changed: every live sprite recomputes its UVs at its next
    // awake.
    static void MarkAllUVsDirty();

    static void RegisterClass();
    static void InstallClassCallbacks();

    static const char* GetTypeString() { return "Sprite"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // A mesh read from a file whose indices reach past its vertices, or that is not made of whole
    // triangles, would make draws read beyond the vertex array: it is logged and not drawn.
    void ValidateLoadedMesh();

    Rectf m_Rect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Vector2f m_Offset = Vector2f(0.0f, 0.0f);
    Vector4f m_Border = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    SpriteRenderData m_RD;
    int32_t m_DrawFence = 0;
    bool m_DrawFencePending = false;
    RendererList m_DependentRenderers;
};

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        ValidateLoadedMesh();
}
