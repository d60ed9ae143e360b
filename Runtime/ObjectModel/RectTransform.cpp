#include "Runtime/ObjectModel/RectTransform.h"

#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"

namespace
{
const int kSpriteRendererClassID = 212;
const int kScriptingManagerSlot = 5;
const Vector2f kDefaultAnchor(0.5f, 0.5f);
const Vector2f kDefaultSizeDelta(100.0f, 100.0f);

RectTransformSpriteQuery s_SpriteQuery = nullptr;
RectTransformReapplyCallback s_ReapplyCallback = nullptr;

void OnTransformChangedCallback(Object* receiver, int, MessageArgument& argument)
{
    static_cast<RectTransform*>(receiver)->OnTransformChanged(argument.intValue);
}

void SendDimensionsChange(Transform& transform)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        MessageArgument argument;
        gameObject->SendMessageAny(kRectTransformDimensionsChange, argument);
    }
}
} // namespace

RectTransform::RectTransform(MemLabelId label)
    : Transform(label),
      m_CachedRect(0.0f, 0.0f, 0.0f, 0.0f),
      m_AnchorMin(kDefaultAnchor),
      m_AnchorMax(kDefaultAnchor),
      m_AnchoredPosition(0.0f, 0.0f),
      m_SizeDelta(kDefaultSizeDelta),
      m_Pivot(kDefaultAnchor),
      m_PositionPending(0)
{
    // A rect transform follows its own pose changes whatever the game object's listeners.
    SetHasChangeListener(1);
}

RectTransform::~RectTransform() = default;

Rectf RectTransform::GetRect()
{
    if (m_CachedRect.x == 0.0f && m_CachedRect.y == 0.0f && m_CachedRect.width == 0.0f && m_CachedRect.height == 0.0f)
        UpdateRect();
    return m_CachedRect;
}

Rectf RectTransform::CalculateRectInParentSpace() const
{
    Rectf parentRect(0.0f, 0.0f, 0.0f, 0.0f);
    Transform* parent = GetParent();
    if (parent != nullptr && parent->GetClassID() == kRectTransformClassID)
        parentRect = static_cast<RectTransform*>(parent)->GetRect();

    const float minX = parentRect.x + parentRect.width * m_AnchorMin.x;
    const float minY = parentRect.y + parentRect.height * m_AnchorMin.y;
    const float maxX = parentRect.x + parentRect.width * m_AnchorMax.x;
    const float maxY = parentRect.y + parentRect.height * m_AnchorMax.y;
    return Rectf(minX + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x, minY + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y,
                 maxX - minX + m_SizeDelta.x, maxY - minY + m_SizeDelta.y);
}

Vector3f RectTransform::CalculatePivotPosition() const
{
    Rectf rect = CalculateRectInParentSpace();
    return Vector3f(rect.x + rect.width * m_Pivot.x, rect.y + rect.height * m_Pivot.y, GetLocalPosition().z);
}

int RectTransform::UpdateRect()
{
    const Rectf rectInParent = CalculateRectInParentSpace();
    const Vector3f pivotPosition(rectInParent.x + rectInParent.width * m_Pivot.x,
                                 rectInParent.y + rectInParent.height * m_Pivot.y, GetLocalPosition().z);
    int result = 0;
    if (GetLocalPosition() != pivotPosition)
    {
        SetLocalPositionWithoutNotification(pivotPosition);
        SendTransformChanged(kPositionChanged | kRecalculated);
        result |= kPositionUpdated;
    }
    const Rectf rect(rectInParent.x - pivotPosition.x, rectInParent.y - pivotPosition.y, rectInParent.width,
                     rectInParent.height);
    if (!(rect == m_CachedRect))
    {
        m_CachedRect = rect;
        result |= kRectUpdated;
    }
    return result;
}

void RectTransform::UpdateIfDirty()
{
    if ((UpdateRect() & kRectUpdated) == 0)
        return;
    UpdateChildrenThenTell();
}

// The children's handlers may destroy or move any rect of the hierarchy, this one included: it
// is told only while it lives.
void RectTransform::UpdateChildrenThenTell()
{
    const InstanceID self = GetInstanceID();
    const uint32_t tableChanges = InstanceIDMap::GetChangeCount();
    UpdateChildren();
    if (InstanceIDMap::GetChangeCount() != tableChanges && FindLiveObject(self) != this)
        return;
    SendDimensionsChange(*this);
}

void RectTransform::UpdateChildren()
{
    VisitChildrenThroughScripts([](Transform& child) {
        if (child.GetClassID() != kRectTransformClassID)
            return;
        RectTransform& rectChild = static_cast<RectTransform&>(child);
        if ((rectChild.UpdateRect() & kRectUpdated) != 0)
            rectChild.UpdateChildrenThenTell();
    });
}

void RectTransform::OnTransformChanged(int mask)
{
    if ((mask & kParentChanged) != 0)
    {
        UpdateIfDirty();
        return;
    }
    // Only a plain position change moves the anchored position; the rect's own recalculation
    // and sibling moves come back here too and are ignored.
    if ((mask & (kPositionChanged | kRecalculated | kSiblingOrderChanged)) != kPositionChanged)
        return;
    const Rectf rect = CalculateRectInParentSpace();
    const Vector3f& local = GetLocalPosition();
    SetAnchoredPosition(Vector2f(local.x + m_AnchoredPosition.x - (rect.x + rect.width * m_Pivot.x),
                                 local.y + m_AnchoredPosition.y - (rect.y + rect.height * m_Pivot.y)));
}

void RectTransform::RecordForReparent(Vector3f& worldPosition, Rectf& rect)
{
    rect = GetRect();
    worldPosition = GetPosition();
}

void RectTransform::RestoreAfterReparent(const Vector3f& worldPosition, const Rectf& rect)
{
    UpdateRect();
    m_SizeDelta = m_SizeDelta + Vector2f(rect.width - m_CachedRect.width, rect.height - m_CachedRect.height);
    UpdateRect();

    const Vector3f offset = worldPosition - GetPosition();
    const Transform& space = GetParent() != nullptr ? *GetParent() : *this;
    const Matrix4x4f worldToLocal = space.GetWorldToLocalMatrix();
    m_AnchoredPosition = m_AnchoredPosition +
                         Vector2f(worldToLocal.Get(0, 0) * offset.x + worldToLocal.Get(0, 1) * offset.y + worldToLocal.Get(0, 2) * offset.z,
                                  worldToLocal.Get(1, 0) * offset.x + worldToLocal.Get(1, 1) * offset.y + worldToLocal.Get(1, 2) * offset.z);
    UpdateIfDirty();
}

void RectTransform::SendReapplyDrivenProperties()
{
    if (s_ReapplyCallback != nullptr && GetGameManagerAt(kScriptingManagerSlot) != nullptr)
        s_ReapplyCallback(*this);
}

void RectTransform::SetVector(Vector2f& field, const Vector2f& value)
{
    if (!(field == value))
        field = value;
    UpdateIfDirty();
}

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    SetVector(m_AnchorMin, value);
}

void RectTransform::SetAnchorMax(const Vector2f& value)
{
    SetVector(m_AnchorMax, value);
}

void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    SetVector(m_AnchoredPosition, value);
}

void RectTransform::SetSizeDelta(const Vector2f& value)
{
    SetVector(m_SizeDelta, value);
}

void RectTransform::SetPivot(const Vector2f& value)
{
    SetVector(m_Pivot, value);
}

void RectTransform::SetDefaults()
{
    Transform::SetDefaults();
    m_AnchorMin = kDefaultAnchor;
    m_AnchorMax = kDefaultAnchor;
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = kDefaultSizeDelta;
    m_Pivot = kDefaultAnchor;
}

void RectTransform::Reset()
{
    GameObject* gameObject = GetGameObjectPtr();
    Component* spriteRenderer = gameObject != nullptr ? gameObject->QueryComponentExactType(kSpriteRendererClassID) : nullptr;
    if (spriteRenderer == nullptr)
        return;
    RectTransformSpriteInfo sprite;
    if (s_SpriteQuery == nullptr || !s_SpriteQuery(*spriteRenderer, sprite))
    {
        SetSizeDelta(Vector2f(1.0f, 1.0f));
        return;
    }
    const Vector2f size = sprite.rectSize * (1.0f / sprite.pixelsPerUnit);
    SetSizeDelta(size);
    if (size.x != 0.0f && size.y != 0.0f)
        SetPivot(Vector2f(-sprite.boundsMin.x / size.x, -sprite.boundsMin.y / size.y));
}

void RectTransform::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Transform::AwakeAfterLoad(mode);
    UpdateIfDirty();
    m_PositionPending = 0;
    SendReapplyDrivenProperties();
}

void RectTransform::SupportedMessagesDidChange(uint32_t)
{
    SetHasChangeListener(1);
}

void RectTransform::Deactivate(int mode)
{
    // Mode 1: the component itself is being removed.
    if (mode == 1)
    {
        MessageArgument argument;
        BroadcastMessageAny(kRectTransformRemoved, argument);
    }
    SendReapplyDrivenProperties();
}

void RectTransform::SetSpriteQuery(RectTransformSpriteQuery query)
{
    s_SpriteQuery = query;
}

void RectTransform::SetReapplyCallback(RectTransformReapplyCallback callback)
{
    s_ReapplyCallback = callback;
}

void RectTransform::InitializeClass()
{
    if (MessageHandler* handler = GetMessageHandler())
        handler->RegisterMessageCallback(kRectTransformClassID, kTransformChanged, &OnTransformChangedCallback,
                                         kMessageParameterInt);
}

void RectTransform::RegisterClass()
{
    if (Object::GetClassRecord(kTransformClassID) == nullptr)
        Transform::RegisterClass();
    Object::RegisterClass(kRectTransformClassID, kTransformClassID, "RectTransform", sizeof(RectTransform),
                          &Object::ProduceHelper<RectTransform>, false);
}

void RectTransform::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kRectTransformClassID, &RectTransform::RegisterClass, &RectTransform::InitializeClass,
                                   nullptr, nullptr);
}
