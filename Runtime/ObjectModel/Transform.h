#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix3x3.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/PPtr.h"

// Bits announced with every transform change; listeners get them as the int argument of
// "OnTransformChanged". Bits callers add beyond these are passed through unchanged.
enum TransformChangeMask
{
    kPositionChanged = 0x01,
    kRotationChanged = 0x02,
    kScaleChanged = 0x08,
    kParentChanged = 0x20,
    kRecalculated = 0x40,
    kSiblingOrderChanged = 0x80
};

// Options of Transform::SetParent.
enum SetParentOption
{
    kWorldPositionStays = 1,
    kLocalPositionStays = 2,
    kDisableTransformMessage = 8
};

// Scale classification of one transform and of a chain of them.
enum TransformKind
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4,
    kNegativeScaleTransform = kNonUniformScaleTransform | kOddNegativeScaleTransform
};

// Places a game object in space and in the scene tree: the local pose relative to the parent,
// the parent and the ordered children. The transform refers to its parent and children but
// owns neither. Every change is announced through SendTransformChanged. Main thread only.
class Transform : public Component
{
public:
    using TransformList = std::vector<Transform*>;

    explicit Transform(MemLabelId label);
    ~Transform() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kTransformClassID; }
    ZOLVA_OBJECT_TRANSFER_SLOTS(Transform)
    uint32_t GetSupportedMessages() override;
    void SupportedMessagesDidChange(uint32_t mask) override;

    // Hierarchy.
    Transform* GetParent() const { return m_Father; }
    int GetChildrenCount() const { return int(m_Children.size()); }
    Transform& GetChild(int index) const { return *m_Children[index]; }
    const TransformList& GetChildren() const { return m_Children; }
    TransformList::iterator FindChild(const Transform* child);
    void RemoveChild(const Transform* child);
    // Moves the transform to the end of newParent's children; no messages, no pose change.
    void SetParentRaw(Transform* newParent);
    // Refuses (false) a parent inside this transform's own subtree, a game object being
    // destroyed, and a change while either parent's game object is being (de)activated; the
    // last is logged. Returns true when newParent is the parent afterwards.
    bool SetParent(Transform* newParent, int options = kWorldPositionStays);
    // A negative or too large index moves the transform to the last place.
    void SetSiblingIndex(int index, bool notify);
    // Detaches the transform from its parent when its game object is destroyed. The parent link
    // is cleared after the announcements, so a transform that survives holds no stale parent.
    void RemoveFromParent(bool notify);
    int GetHierarchyDepth() const;
    static bool IsChildOrSameTransform(const Transform* transform, const Transform* root);

    // Moves `from`'s place in the hierarchy and its children onto `to` and leaves `from`
    // detached; used when duplicate transforms of one game object are merged. With the pose,
    // `to` also takes `from`'s local pose (a rect transform its local x and y as anchored
    // position) and records the pose as pending.
    static void MergeHierarchy(Transform& from, Transform& to, bool withPose);

    // Notification.
    void SendTransformChanged(int mask);
    void SendBeforeParentChanged();
    void BroadcastMessageAny(const MessageIdentifier& message, MessageArgument& argument);
    void InvalidateSubtree();
    // Announces what the deferred setters stored, once per changed subtree.
    void SendChangedToChildren();
    // SendChangedToChildren when no transform below this one listens for changes or has a new
    // parent pending, and this one does neither with changes pending: then it sends no message.
    // False, leaving every transform as it was, otherwise. Reads no transform below a listener.
    bool SendChangedToChildrenWithoutMessages();
    uint8_t HasChangeListener() const { return m_HasChangeListener; }
    // Whether a transform above this one listens for changes.
    bool AnyAboveListens() const
    {
        for (const Transform* above = m_Father; above != nullptr; above = above->m_Father)
            if (above->m_HasChangeListener != 0)
                return true;
        return false;
    }
    void SetHasChangeListener(uint8_t value) { m_HasChangeListener = value; }
    bool GetHasChanged() const { return m_HasChanged != 0; }
    void SetHasChanged(bool changed) { m_HasChanged = changed; }
    uint8_t GetPendingChanges() const { return m_PendingChanges; }
    // Whether the count transforms, distinct and none null, are all of this transform's children,
    // each a quiet leaf: without a change listener, a new parent pending or children of its own.
    // Then SendChangedToChildren, with nothing pending here, reaches them alone and sends nothing.
    // Tests them all without a branch, for writers of many transforms at once.
    bool HasOnlyQuietLeafChildren(Transform* const* transforms, size_t count) const
    {
        // Any bit left set is a difference: another parent, a listener, a new parent or children.
        uintptr_t differences = uintptr_t(count != m_Children.size());
        for (size_t i = 0; i < count; ++i)
        {
            const Transform& transform = *transforms[i];
            const Transform* const* children = transform.m_Children.data();
            differences |= (reinterpret_cast<uintptr_t>(transform.m_Father) ^ reinterpret_cast<uintptr_t>(this)) |
                           transform.m_HasChangeListener | (transform.m_PendingChanges & kParentChanged) |
                           (reinterpret_cast<uintptr_t>(children) ^ reinterpret_cast<uintptr_t>(children + transform.m_Children.size()));
        }
        return differences == 0;
    }
    // SendChangedToChildren of a quiet leaf: what is pending is settled, unsent.
    void SettleQuietLeaf()
    {
        if (m_PendingChanges != 0)
            MarkChangesSettled();
    }

    // Local pose.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    int GetScaleKind() const { return m_ScaleKind; }
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationRaw(const Quaternionf& rotation);
    void SetLocalEulerAngles(const Vector3f& degrees);
    Vector3f GetLocalEulerAngles() const;
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    void CopyLocalPose(const Transform& from);
    void SetLocalPositionDeferred(const Vector3f& position);
    void SetLocalRotationDeferred(const Quaternionf& rotation);
    void SetLocalScaleDeferred(const Vector3f& scale);
    // Store a pose part without announcing it, only marking it pending for SendChangedToChildren
    // (animation writes them in jobs, one transform per writer).
    void StoreLocalPosition(const Vector3f& position)
    {
        m_LocalPosition = position;
        m_PendingChanges |= kPositionChanged;
    }
    void StoreLocalRotation(const Quaternionf& rotation)
    {
        m_LocalRotation = rotation;
        m_PendingChanges |= kRotationChanged;
    }
    void StoreLocalScale(const Vector3f& scale);

    // World pose, derived by walking up the parent chain.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    int GetPositionRotationScaleKind(Vector3f& position, Quaternionf& rotation) const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationNormalized(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    void MoveLocalPointTo(const Vector3f& localPoint, const Vector3f& worldTarget);
    Vector3f GetPositionForLocalPointAt(const Vector3f& localPoint, const Vector3f& worldTarget) const;
    Matrix3x3f GetWorldRotationAndScale() const;
    Matrix3x3f GetWorldScale3x3() const;
    Vector3f GetWorldScale() const;
    // Chooses the diagonal local scale closest to the given world rotation-and-scale; no
    // announcement. A singular world matrix of the chain keeps the current scale.
    void SetScaleFromWorldMatrix(const Matrix3x3f& worldRotationAndScale);

    // Matrices. The local-to-world matrix is cached per transform; the others are computed.
    int CalculateTransformMatrix(Matrix4x4f& matrix) const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    int GetWorldScaleMatrix(Matrix4x4f& matrix) const;

    // Combines the accumulated scale kinds of a chain: 0, 1, 2 or 6.
    static int CombineTransformKind(int bits);
    static int ClassifyScale(const Vector3f& scale);
    void UpdateScaleKind() { m_ScaleKind = uint8_t(ClassifyScale(m_LocalScale)); }

    // Field list of the serialization passes after Component's. The hierarchy links travel as
    // references and are left out of cloning passes.
    static const char* GetTypeString() { return "Transform"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

protected:
    void SetLocalPositionWithoutNotification(const Vector3f& position) { m_LocalPosition = position; }
    // Visits each child, in order, for a message scripts may receive below it; stops where the
    // scripts destroyed this transform.
    template<class Visit>
    void VisitChildrenThroughScripts(const Visit& visit);

private:
    // Bit of the supported-messages mask for "OnTransformChanged" listeners.
    enum
    {
        kSupportsTransformChanged = 8
    };
    enum
    {
        kChildrenMetaFlags = 0x10041,
        kFatherMetaFlags = 0x10001,
        kPoseMetaFlags = 0x800
    };
    // The cached matrix state's bit for a valid matrix; the transform kinds fit below it.
    enum
    {
        kCachedMatrixValid = 0x80,
        kCachedKindBits = 0x7f
    };

    void ComputeLocalMatrix(Matrix4x4f& matrix) const;
    // Whether a transform below this one listens for changes or has a new parent pending; then
    // SendChangedToChildren and SendTransformChanged without their messages.
    bool AnyBelowListensOrHasNewParent() const;
    void SettlePendingChanges();
    void SettleChanges();
    void MarkChangesSettled()
    {
        m_PendingChanges = 0;
        m_CachedMatrixState = 0;
        m_HasChanged = 1;
    }
    // True when the parent links lead back to this transform.
    bool IsOwnAncestor() const;
    Quaternionf ToLocalRotation(const Quaternionf& worldRotation) const;
    Vector3f ToLocalPosition(const Vector3f& worldPosition) const;

    // The scale, seldom stored, shares the base classes' line. What storing a position and a
    // rotation and announcing them touch fills the next 64 bytes, one cache line where the
    // transform starts one, so that a writer of quiet leaves touches no other; the cached matrix,
    // read only on demand, follows.
    Vector3f m_LocalScale;
    uint8_t m_ScaleKind = 0;
    alignas(16) Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    // 0 while the cached matrix is stale, else kCachedMatrixValid with the matrix's transform kind
    // in the bits below it.
    mutable uint8_t m_CachedMatrixState = 0;
    uint8_t m_HasChanged = 1;
    uint8_t m_PendingChanges = kPositionChanged | kRotationChanged | kScaleChanged;
    uint8_t m_HasChangeListener = 0;
    Transform* m_Father = nullptr;
    TransformList m_Children;
    mutable Matrix4x4f m_CachedLocalToWorld;
};

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", kPoseMetaFlags);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", kPoseMetaFlags);
    transfer.Transfer(m_LocalScale, "m_LocalScale", kPoseMetaFlags);
    if ((transfer.GetFlags() & kTransferCloneObject) == 0)
    {
        std::vector<PPtr<Transform>> children(m_Children.begin(), m_Children.end());
        PPtr<Transform> father(m_Father);
        transfer.Transfer(children, "m_Children", kChildrenMetaFlags);
        transfer.Transfer(father, "m_Father", kFatherMetaFlags);
        // A child reference that cannot be resolved leaves a null child, which CheckConsistency removes.
        if (transfer.IsReading())
            m_Children.resize(children.size(), nullptr);
        for (size_t i = 0; i < children.size(); ++i)
            ResolveTransferredPointer(transfer, m_Children[i], children[i].GetInstanceID(), kTransformClassID);
        ResolveTransferredPointer(transfer, m_Father, father.GetInstanceID(), kTransformClassID);
    }
    if (transfer.IsReading())
        UpdateScaleKind();
}

// Scripts told below this transform may destroy or move any transform of the hierarchy, this one
// included: where the object table changed during a child's visit, this transform looks itself
// up again and the walk goes on after that child wherever it now stands (where the child is
// gone, at the place it left). A child that could not be loaded stays null until the transform's
// consistency check, which a wake-up of an earlier load bucket (a canvas) may precede.
template<class Visit>
void Transform::VisitChildrenThroughScripts(const Visit& visit)
{
    const InstanceID self = GetInstanceID();
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ++i;
            continue;
        }
        const InstanceID childID = child->GetInstanceID();
        const uint32_t tableChanges = InstanceIDMap::GetChangeCount();
        visit(*child);
        if (InstanceIDMap::GetChangeCount() != tableChanges)
        {
            if (FindLiveObject(self) != this)
                return;
            if (FindLiveObject(childID) != child)
                continue;
        }
        if (i < m_Children.size() && m_Children[i] == child)
            ++i;
        else if (auto found = std::find(m_Children.begin(), m_Children.end(), child); found != m_Children.end())
            i = size_t(found - m_Children.begin()) + 1;
    }
}
