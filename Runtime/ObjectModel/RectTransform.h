#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/ObjectModel/Transform.h"

class RectTransform;

// What RectTransform::Reset reads of the sprite a SpriteRenderer draws: the sprite's rectangle
// size in pixels, its pixels per unit and the lower corner of its local bounds.
struct RectTransformSpriteInfo
{
    Vector2f rectSize;
    float pixelsPerUnit;
    Vector2f boundsMin;
};

// Installed by the sprite module: fills the info of the sprite the renderer draws and returns
// true, or returns false when no sprite is assigned.
using RectTransformSpriteQuery = bool (*)(Component& spriteRenderer, RectTransformSpriteInfo& info);
// Installed by the scripting layer: tells the managed side to reapply the driven properties.
using RectTransformReapplyCallback = void (*)(RectTransform& rectTransform);

// The transform of user-interface elements: a rectangle placed relative to the parent's
// rectangle by two anchors, an anchored position, a size delta and a pivot. It keeps its local
// x and y on its pivot point in the parent's space. A rect transform under a plain transform
// sees an empty parent rectangle at (0, 0). Main thread only.
class RectTransform : public Transform
{
public:
    // Bits of UpdateRect's result.
    enum
    {
        kPositionUpdated = 1,
        kRectUpdated = 2
    };

    explicit RectTransform(MemLabelId label);
    ~RectTransform() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetDefaults() override;
    void Reset() override;
    int GetClassIDVirtual() const override { return kRectTransformClassID; }
    ZOLVA_OBJECT_TRANSFER_SLOTS(RectTransform)
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int mode) override;

    // The rectangle in the transform's own space; recomputed first while it is all zeros.
    Rectf GetRect();
    Rectf CalculateRectInParentSpace() const;
    Vector3f CalculatePivotPosition() const;
    int UpdateRect();
    void UpdateIfDirty();
    void UpdateChildren();
    // The children brought up to date, then this rect's own "OnRectTransformDimensionsChange".
    void UpdateChildrenThenTell();
    void OnTransformChanged(int mask);
    void RecordForReparent(Vector3f& worldPosition, Rectf& rect);
    void RestoreAfterReparent(const Vector3f& worldPosition, const Rectf& rect);
    void SendReapplyDrivenProperties();

    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    // Stores the value without recomputing the rect (used while merging duplicate transforms).
    void SetAnchoredPositionRaw(const Vector2f& value) { m_AnchoredPosition = value; }
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);

    // Layout components claim the properties they drive; nothing is recorded or checked.
    Object* GetDrivenByObject() const { return nullptr; }
    void SetDrivenByObject(Object*) {}
    void SetDrivenProperties(int) {}

    static const char* GetTypeString() { return "RectTransform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void SetSpriteQuery(RectTransformSpriteQuery query);
    static void SetReapplyCallback(RectTransformReapplyCallback callback);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    static void InitializeClass();
    void SetVector(Vector2f& field, const Vector2f& value);

    Rectf m_CachedRect;
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    uint8_t m_PositionPending;
};

template<class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Transform::Transfer(transfer);
    transfer.Transfer(m_AnchorMin, "m_AnchorMin");
    transfer.Transfer(m_AnchorMax, "m_AnchorMax");
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition");
    transfer.Transfer(m_SizeDelta, "m_SizeDelta");
    transfer.Transfer(m_Pivot, "m_Pivot");
}
