/*
 * Keeps a tree of local poses and derives world poses, directions and matrices from it by
 * combining each local pose with those of its ancestors. Parent pointer and child list are two
 * halves of one link, so hierarchy edits update both. Immediate setters store a value and call
 * SendTransformChanged, which drops the cached matrix, tells the game object and goes down to the
 * children. Deferred setters only collect bits in m_PendingChanges, and one later pass sends or
 * settles them. CalculateTransformMatrix refills dropped caches on demand, so code that changes a
 * pose without notification must see to the invalidation itself.
 */
#include "Runtime/ObjectModel/Transform.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/RectTransform.h"

namespace
{
const float kScaleKindTolerance = 1e-4f;
const float kQuaternionEpsilon = 1e-5f;
const float kScaleEpsilon = 1e-5f;
// Compared with squared lengths, which spares a square root; it stands for a distance of 1e-5.
const float kDeferredEpsilonSquared = 1e-5f * 1e-5f;
const float kDegreesToRadians = 0.017453294f;
const float kRadiansToDegrees = 57.295776f;
// Walks of invalid caches deeper than this continue through recursion.
const int kMatrixWalkStackSize = 31;
const Vector3f kUnitScale(1.0f, 1.0f, 1.0f);

// A quaternion too short to hold a direction, such as all zeros, becomes the identity instead of
// being divided by almost nothing. A NaN magnitude fails the comparison and passes through, so
// non-finite elements have to be replaced beforehand, as CheckConsistency does.
Quaternionf NormalizeSafe(const Quaternionf& q)
{
    float magnitude = Magnitude(q);
    if (magnitude < kQuaternionEpsilon)
        return Quaternionf::identity();
    return q * (1.0f / magnitude);
}

// Adds one transform's scale kind to the kind bits of the chain above it: the negative bit
// counts parity, the other bits accumulate.
int AccumulateTransformKind(int chainBits, int scaleKind)
{
    // XOR makes two mirrorings cancel: the bit set on both sides gives 0, set on one side it stays
    // 1. The other bits are joined with OR and stay set once any transform of the chain has them.
    int parity = (chainBits ^ scaleKind) & kOddNegativeScaleTransform;
    return ((chainBits | scaleKind) & ~kOddNegativeScaleTransform) | parity;
}

Matrix3x3f Multiply3x3(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f result;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            result.Get(row, column) =
                a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) + a.Get(row, 2) * b.Get(2, column);
    }
    return result;
}

// Scaling the columns of the rotation matrix gives rotation times scale, so a vector is scaled
// along the local axes first and rotated afterwards. Scaling the rows would reverse that order.
Matrix3x3f RotationAndScaleMatrix(const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix3x3f matrix;
    QuaternionToMatrix3x3(rotation, matrix);
    for (int column = 0; column < 3; ++column)
    {
        for (int row = 0; row < 3; ++row)
            matrix.Get(row, column) *= scale[column];
    }
    return matrix;
}

// An axis flattened to almost 0 yields 0 rather than infinity: 2 gives 0.5, while 0.000005 gives
// 0. Inverse transforms then collapse that axis instead of spreading non-finite values.
float SafeInverse(float value)
{
    return std::fabs(value) <= kScaleEpsilon ? 0.0f : 1.0f / value;
}

bool IsFinite(float value)
{
    return std::isfinite(value);
}

void SendToGameObject(Transform& transform, const MessageIdentifier& message)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        MessageArgument argument;
        gameObject->SendMessageAny(message, argument);
    }
}
} // namespace

Transform::Transform(MemLabelId label)
    : Component(label),
      m_LocalScale(kUnitScale),
      m_LocalRotation(Quaternionf::identity()),
      m_LocalPosition(0.0f, 0.0f, 0.0f)
{
}

Transform::~Transform() = default;

// ---- Hierarchy ----

Transform::TransformList::iterator Transform::FindChild(const Transform* child)
{
    return std::find(m_Children.begin(), m_Children.end(), child);
}

// Removes only the parent's half of the link; the child's m_Father is left for the caller to
// change. The remaining siblings keep their order, and a child that is not listed is ignored.
void Transform::RemoveChild(const Transform* child)
{
    TransformList::iterator found = FindChild(child);
    if (found != m_Children.end())
        m_Children.erase(found);
}

// Relinks both halves and nothing more: no test for loops, no messages and no cache invalidation,
// which SetParent adds around it. The transform becomes the last child of its new parent; null
// makes it a root.
void Transform::SetParentRaw(Transform* newParent)
{
    if (m_Father != nullptr)
        m_Father->RemoveChild(this);
    m_Father = newParent;
    if (newParent != nullptr)
        newParent->m_Children.push_back(this);
}

// Returns false with the hierarchy unchanged when an object involved is being destroyed, when
// either parent is activating, or when the move would close a loop. Asking for the current parent
// succeeds at once without messages.
bool Transform::SetParent(Transform* newParent, int options)
{
    if (newParent == m_Father)
        return true;

    GameObject* gameObject = GetGameObjectPtr();
    GameObject* newParentObject = newParent != nullptr ? newParent->GetGameObjectPtr() : nullptr;
    if ((gameObject != nullptr && gameObject->IsBeingDestroyed()) ||
        (newParentObject != nullptr && newParentObject->IsBeingDestroyed()))
        return false;

    GameObject* oldParentObject = m_Father != nullptr ? m_Father->GetGameObjectPtr() : nullptr;
    if ((oldParentObject != nullptr && oldParentObject->IsActivating()) ||
        (newParentObject != nullptr && newParentObject->IsActivating()))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.", GetInstanceID());
        return false;
    }

    // Walks up from the new parent; meeting this transform means it would become its own ancestor.
    // With B below A, moving A under B visits B, then A, and is refused. Passing the transform
    // itself is refused at the first step.
    for (const Transform* walk = newParent; walk != nullptr; walk = walk->m_Father)
    {
        if (walk == this)
            return false;
    }

    // Suppressing messages also switches off keeping the world pose: the local values then stay as
    // they are, and the transform moves along with its new parent.
    const bool silent = (options & kDisableTransformMessage) != 0;
    const bool keepWorldPose = (options & kWorldPositionStays) != 0 && !silent;
    if (!silent)
        SendBeforeParentChanged();

    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldRotationAndScale;
    RectTransform* rectTransform = GetClassID() == kRectTransformClassID ? static_cast<RectTransform*>(this) : nullptr;
    Vector3f rectWorldPosition;
    Rectf rect;
    // The world values are computed through m_Father, so they have to be taken before the link
    // changes.
    if (keepWorldPose)
    {
        GetPositionAndRotation(worldPosition, worldRotation);
        worldRotationAndScale = GetWorldRotationAndScale();
        if (rectTransform != nullptr)
            rectTransform->RecordForReparent(rectWorldPosition, rect);
    }

    Transform* oldParent = m_Father;
    SetParentRaw(newParent);

    if (!silent)
    {
        int mask = kParentChanged | kPositionChanged | kRotationChanged | kScaleChanged;
        if (keepWorldPose)
        {
            SetPositionAndRotationWithoutNotification(worldPosition, worldRotation);
            // Runs after the rotation is restored, because the scale is solved against the current
            // local rotation.
            SetScaleFromWorldMatrix(worldRotationAndScale);
            if (rectTransform != nullptr)
                rectTransform->RestoreAfterReparent(rectWorldPosition, rect);
            // The world pose was restored, so listeners hear of a new parent only. Without that
            // step the local values are unchanged but the world pose may differ, hence the full
            // mask above.
            mask = kParentChanged;
        }
        SendTransformChanged(mask);
        if (oldParent != nullptr)
            SendToGameObject(*oldParent, kTransformChildrenChanged);
        if (newParent != nullptr)
            SendToGameObject(*newParent, kTransformChildrenChanged);
    }
    // In the silent case no message pass has dropped the cached matrices, so this call is what
    // keeps the subtree from using matrices based on the old parent.
    InvalidateSubtree();
    return true;
}

void Transform::SetSiblingIndex(int index, bool notify)
{
    if (m_Father == nullptr)
        return;
    TransformList& siblings = m_Father->m_Children;
    const size_t count = siblings.size();
    // The cast through uint32_t turns a negative index into a huge one: -1 becomes 4294967295,
    // which fails this range test and is clamped to the last place below.
    if (size_t(uint32_t(index)) < count && siblings[size_t(index)] == this)
        return;
    // count is taken before the removal, so count - 1 is the list's length after it and a valid
    // insertion point at the end. With A, B, C, moving A to 2 leaves B, C and inserts at 2, giving
    // B, C, A.
    const size_t target = std::min(count - 1, size_t(uint32_t(index)));
    m_Father->RemoveChild(this);
    siblings.insert(siblings.begin() + std::ptrdiff_t(target), this);
    if (notify)
        SendTransformChanged(kSiblingOrderChanged);
}

void Transform::RemoveFromParent(bool notify)
{
    Transform* parent = m_Father;
    if (parent == nullptr)
        return;
    // Messages need a game object to carry them; without one the transform is unlinked silently
    // even when notify is set.
    const bool announce = notify && GetGameObjectPtr() != nullptr;
    if (announce)
        SendBeforeParentChanged();
    // From here until m_Father is cleared the link is one-sided: handlers no longer find this
    // transform among the parent's children, yet can still walk from it up to the parent.
    parent->RemoveChild(this);
    // The announcements still see the former parent, so activation does not change while the
    // game object goes away.
    if (announce)
    {
        SendTransformChanged(kParentChanged);
        SendToGameObject(*parent, kTransformChildrenChanged);
    }
    m_Father = nullptr;
}

int Transform::GetHierarchyDepth() const
{
    int depth = 0;
    for (const Transform* walk = m_Father; walk != nullptr; walk = walk->m_Father)
        ++depth;
    return depth;
}

// The transform counts as being below itself. A null transform gives false, and so does a null
// root, since the walk ends before comparing with null.
bool Transform::IsChildOrSameTransform(const Transform* transform, const Transform* root)
{
    for (const Transform* walk = transform; walk != nullptr; walk = walk->m_Father)
    {
        if (walk == root)
            return true;
    }
    return false;
}

void Transform::MergeHierarchy(Transform& from, Transform& to, bool withPose)
{
    to.m_HasChangeListener = from.m_HasChangeListener;

    if (Transform* parent = from.m_Father)
    {
        TransformList& siblings = parent->m_Children;
        // The replacement takes over the exact slot, which preserves the sibling order. If it
        // already has a parent it stays there, and the old transform is merely taken out of its
        // own parent's list.
        TransformList::iterator place = std::find(siblings.begin(), siblings.end(), &from);
        if (to.m_Father == nullptr && place != siblings.end())
        {
            *place = &to;
            to.m_Father = parent;
        }
        else
        {
            parent->RemoveChild(&from);
        }
        from.m_Father = nullptr;
    }

    for (Transform* child : from.m_Children)
    {
        // A child that already names the target as its father is not appended, which would risk
        // listing it twice. The others move over in their existing order.
        if (child->m_Father == &to)
            continue;
        child->m_Father = &to;
        to.m_Children.push_back(child);
    }
    from.m_Children.clear();

    if (!withPose)
        return;
    to.m_LocalPosition = from.m_LocalPosition;
    to.m_LocalRotation = from.m_LocalRotation;
    to.m_LocalScale = from.m_LocalScale;
    if (to.GetClassID() == kRectTransformClassID)
        static_cast<RectTransform&>(to).SetAnchoredPositionRaw(Vector2f(from.m_LocalPosition.x, from.m_LocalPosition.y));
    // The new pose is recorded as pending rather than announced, so listeners learn of it when
    // pending changes are next sent.
    to.m_PendingChanges |= kPositionChanged | kRotationChanged | kScaleChanged;
    to.UpdateScaleKind();
}

// ---- Notification ----

void Transform::SendTransformChanged(int mask)
{
    // Pending bits are merged into this message and cleared before any handler runs, so changes a
    // handler defers are kept for a later pass. The cache is dropped first as well, so a handler
    // that asks for the world matrix gets a recomputed one.
    const int changes = mask | m_PendingChanges;
    m_PendingChanges = 0;
    m_CachedMatrixState = 0;
    m_HasChanged = 1;

    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && (m_HasChangeListener != 0 || (changes & kParentChanged) != 0))
    {
        if (m_HasChangeListener != 0)
        {
            MessageArgument argument;
            argument.parameterType = kMessageParameterInt;
            argument.intValue = changes;
            gameObject->SendMessageAny(kTransformChanged, argument);
        }
        if ((changes & (kParentChanged | kSiblingOrderChanged)) != 0)
        {
            gameObject->TransformParentHasChanged();
            MessageArgument argument;
            // A handler may destroy this transform, so its ID is saved while the object can still
            // be read. The change count is a cheap first test; only if it moved is the ID looked
            // up, and if it no longer leads here the function returns without touching a member.
            const InstanceID self = GetInstanceID();
            const uint32_t tableChanges = InstanceIDMap::GetChangeCount();
            gameObject->SendMessageAny(kTransformParentChanged, argument);
            if (InstanceIDMap::GetChangeCount() != tableChanges && FindLiveObject(self) != this)
                return;
        }
    }

    // Children also get the position bit, because turning or scaling a parent moves them: a pure
    // rotation change arrives below as rotation plus position. The other bits are passed on
    // unchanged, so a new parent at the top is reported as a parent change throughout the subtree.
    VisitChildrenThroughScripts([changes](Transform& child) { child.SendTransformChanged(changes | kPositionChanged); });
}

void Transform::SendBeforeParentChanged()
{
    MessageArgument argument;
    BroadcastMessageAny(kBeforeTransformParentChanged, argument);
}

// Sends to this transform's game object first and then goes down through the children. As in
// SendTransformChanged, the ID is taken beforehand so that a transform destroyed by its own
// handler is not used again.
void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageArgument& argument)
{
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        const InstanceID self = GetInstanceID();
        const uint32_t tableChanges = InstanceIDMap::GetChangeCount();
        gameObject->SendMessageAny(message, argument);
        if (InstanceIDMap::GetChangeCount() != tableChanges && FindLiveObject(self) != this)
            return;
    }
    VisitChildrenThroughScripts([&message, &argument](Transform& child) { child.BroadcastMessageAny(message, argument); });
}

// Drops the cached matrices of the whole subtree without messages. It does not stop at a transform
// that is already invalid, so nothing below one is missed.
void Transform::InvalidateSubtree()
{
    m_CachedMatrixState = 0;
    m_HasChanged = 1;
    for (Transform* child : m_Children)
        if (child != nullptr)
            child->InvalidateSubtree();
}

// Delivers what the deferred setters collected. A transform with pending bits notifies its whole
// subtree, and that pass also picks up the pending bits of its descendants, so the search need not
// go further there. Elsewhere it continues child by child.
void Transform::SendChangedToChildren()
{
    if (m_PendingChanges != 0)
    {
        SendTransformChanged(m_PendingChanges);
        return;
    }
    // Indexed with the size read again each round, since handlers called further down may change
    // this list.
    for (size_t i = 0; i < m_Children.size(); ++i)
        if (m_Children[i] != nullptr)
            m_Children[i]->SendChangedToChildren();
}

// Either settles everything silently and returns true, or returns false with nothing changed, in
// which case the changes still have to be sent. The test is cautious: a listener below blocks the
// silent path even if nothing that affects it is pending.
bool Transform::SendChangedToChildrenWithoutMessages()
{
    if ((m_PendingChanges != 0 && (m_HasChangeListener != 0 || (m_PendingChanges & kParentChanged) != 0)) || AnyBelowListensOrHasNewParent())
        return false;
    SettlePendingChanges();
    return true;
}

// Looks at descendants only; the caller tests the transform itself. Leaves are judged from their
// own fields without a recursive call.
bool Transform::AnyBelowListensOrHasNewParent() const
{
    for (const Transform* child : m_Children)
        if (child != nullptr && (child->m_HasChangeListener != 0 || (child->m_PendingChanges & kParentChanged) != 0 ||
                                 (!child->m_Children.empty() && child->AnyBelowListensOrHasNewParent())))
            return true;
    return false;
}

// Animated hierarchies are mostly bones without children: those are settled in place rather than
// through a call each.
void Transform::SettlePendingChanges()
{
    // Follows the same path as SendChangedToChildren: the topmost transform with pending bits
    // settles its whole subtree, and those without are only searched through.
    if (m_PendingChanges != 0)
    {
        SettleChanges();
        return;
    }
    for (Transform* child : m_Children)
    {
        if (child == nullptr)
            continue;
        if (child->m_Children.empty())
        {
            if (child->m_PendingChanges != 0)
                child->MarkChangesSettled();
        }
        else if (child->m_PendingChanges != 0)
            child->SettleChanges();
        else
            child->SettlePendingChanges();
    }
}

// Settles descendants whether or not they have pending bits of their own, because a change above
// alters their world pose too.
void Transform::SettleChanges()
{
    MarkChangesSettled();
    for (Transform* child : m_Children)
    {
        if (child == nullptr)
            continue;
        if (child->m_Children.empty())
            child->MarkChangesSettled();
        else
            child->SettleChanges();
    }
}

// ---- Local pose ----

void Transform::SetLocalPosition(const Vector3f& position)
{
    if (position == m_LocalPosition)
        return;
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    SetLocalRotationRaw(NormalizeSafe(rotation));
}

// Stores the quaternion as given. SetLocalRotation normalizes before coming here, while
// SetRotation does not, so the stored length then depends on the caller's input and the ancestors'
// rotations.
void Transform::SetLocalRotationRaw(const Quaternionf& rotation)
{
    if (rotation == m_LocalRotation)
        return;
    m_LocalRotation = rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotation(EulerToQuaternion(degrees * kDegreesToRadians));
}

Vector3f Transform::GetLocalEulerAngles() const
{
    return QuaternionToEuler(NormalizeSafe(m_LocalRotation)) * kRadiansToDegrees;
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (scale == m_LocalScale)
        return;
    m_LocalScale = scale;
    // Has to precede the message: a handler may ask for the world matrix, and ComputeLocalMatrix
    // decides by m_ScaleKind whether the scale is applied at all.
    UpdateScaleKind();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

// Changes all three parts with a single message, so listeners do not see a half-updated pose.
// Position and rotation are reported even when only the scale differs; the scale bit is added only
// for a real scale change.
void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    const Quaternionf normalized = NormalizeSafe(rotation);
    if (normalized == m_LocalRotation && position == m_LocalPosition && scale == m_LocalScale)
        return;
    m_LocalRotation = normalized;
    m_LocalPosition = position;
    int mask = kPositionChanged | kRotationChanged;
    if (scale != m_LocalScale)
    {
        m_LocalScale = scale;
        mask |= kScaleChanged;
    }
    UpdateScaleKind();
    SendTransformChanged(mask);
}

// Copies the values together with their scale kind but neither records pending bits nor drops the
// cached matrix; that is left to the caller.
void Transform::CopyLocalPose(const Transform& from)
{
    m_LocalRotation = from.m_LocalRotation;
    m_LocalPosition = from.m_LocalPosition;
    m_LocalScale = from.m_LocalScale;
    m_ScaleKind = from.m_ScaleKind;
}

// Steps of up to 1e-5 are discarded, so a move of 0.000005 changes nothing. The comparison is with
// the stored value, so slow drift is taken over once its total exceeds the limit.
void Transform::SetLocalPositionDeferred(const Vector3f& position)
{
    if (SqrMagnitude(position - m_LocalPosition) <= kDeferredEpsilonSquared)
        return;
    m_LocalPosition = position;
    m_PendingChanges |= kPositionChanged;
}

void Transform::SetLocalRotationDeferred(const Quaternionf& rotation)
{
    const Quaternionf difference = rotation - m_LocalRotation;
    // A quaternion and its negation describe the same rotation. The difference catches a nearly
    // equal input and the sum a nearly negated one; without the sum test a mere sign flip would
    // count as a change.
    const Quaternionf sum = rotation + m_LocalRotation;
    if (Dot(difference, difference) <= kDeferredEpsilonSquared || Dot(sum, sum) <= kDeferredEpsilonSquared)
        return;
    m_LocalRotation = rotation;
    m_PendingChanges |= kRotationChanged;
}

void Transform::SetLocalScaleDeferred(const Vector3f& scale)
{
    if (SqrMagnitude(scale - m_LocalScale) <= kDeferredEpsilonSquared)
        return;
    m_LocalScale = scale;
    m_PendingChanges |= kScaleChanged;
    UpdateScaleKind();
}

// Unlike SetLocalScaleDeferred, stores the scale and marks it pending without comparing it with
// the old one.
void Transform::StoreLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    m_PendingChanges |= kScaleChanged;
    UpdateScaleKind();
}

// ---- World pose ----

Vector3f Transform::GetPosition() const
{
    // Each ancestor scales, then rotates, then offsets the result so far. A local position of (1,
    // 0, 0) under an unrotated parent at (10, 0, 0) with scale 2 gives 10 + 2 * 1 = 12 on x.
    // Cached matrices are not used, so deferred changes already count.
    Vector3f position = m_LocalPosition;
    for (const Transform* walk = m_Father; walk != nullptr; walk = walk->m_Father)
        position = walk->m_LocalPosition + RotateVectorByQuat(walk->m_LocalRotation, Scale(walk->m_LocalScale, position));
    return position;
}

Quaternionf Transform::GetRotation() const
{
    // Parents multiply from the left, so the innermost rotation applies first. Scale is ignored,
    // so mirroring in the chain does not show in the result.
    Quaternionf rotation = m_LocalRotation;
    for (const Transform* walk = m_Father; walk != nullptr; walk = walk->m_Father)
        rotation = walk->m_LocalRotation * rotation;
    return rotation;
}

void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    GetPositionRotationScaleKind(position, rotation);
}

int Transform::GetPositionRotationScaleKind(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    int kindBits = m_ScaleKind;
    for (const Transform* walk = m_Father; walk != nullptr; walk = walk->m_Father)
    {
        position = walk->m_LocalPosition + RotateVectorByQuat(walk->m_LocalRotation, Scale(walk->m_LocalScale, position));
        rotation = walk->m_LocalRotation * rotation;
        kindBits = AccumulateTransformKind(kindBits, walk->m_ScaleKind);
    }
    return CombineTransformKind(kindBits);
}

// Starts at this transform rather than at its parent, so its own scale and rotation apply too. The
// point (0, 0, 0) gives the same result as GetPosition.
Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f result = point;
    for (const Transform* walk = this; walk != nullptr; walk = walk->m_Father)
        result = walk->m_LocalPosition + RotateVectorByQuat(walk->m_LocalRotation, Scale(walk->m_LocalScale, result));
    return result;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    // The recursion undoes the outermost ancestor first, and each level then reverses position,
    // rotation and scale in that order. The conjugate is the inverse only for unit quaternions. An
    // axis with almost no scale comes back as 0.
    Vector3f result = m_Father != nullptr ? m_Father->InverseTransformPoint(point) : point;
    result = RotateVectorByQuat(Conjugate(m_LocalRotation), result - m_LocalPosition);
    if (m_ScaleKind != kNoScaleTransform)
    {
        for (int axis = 0; axis < 3; ++axis)
            result[axis] *= SafeInverse(m_LocalScale[axis]);
    }
    return result;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

// Converts into the parent's space, where the local position is expressed, not into this
// transform's own space. For a root the two positions are the same.
Vector3f Transform::ToLocalPosition(const Vector3f& worldPosition) const
{
    return m_Father != nullptr ? m_Father->InverseTransformPoint(worldPosition) : worldPosition;
}

Quaternionf Transform::ToLocalRotation(const Quaternionf& worldRotation) const
{
    return m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * worldRotation : worldRotation;
}

void Transform::SetPosition(const Vector3f& position)
{
    SetLocalPosition(ToLocalPosition(position));
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    SetLocalRotationRaw(ToLocalRotation(rotation));
}

void Transform::SetRotationNormalized(const Quaternionf& rotation)
{
    SetLocalRotationRaw(NormalizeSafe(ToLocalRotation(rotation)));
}

// Sends one message for both parts, and does so even if neither value differs from before.
void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationWithoutNotification(position, rotation);
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

// Position and rotation both depend on the parent alone, so their order does not matter. The
// cached matrix stays marked as it was; SetParent and SetPositionAndRotation follow up with
// SendTransformChanged.
void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    m_LocalPosition = ToLocalPosition(position);
    m_LocalRotation = NormalizeSafe(ToLocalRotation(rotation));
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    m_LocalPosition = ToLocalPosition(position);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    m_LocalRotation = ToLocalRotation(rotation);
}

void Transform::MoveLocalPointTo(const Vector3f& localPoint, const Vector3f& worldTarget)
{
    SetPosition(GetPositionForLocalPointAt(localPoint, worldTarget));
}

// Moving a transform shifts its points by the same amount, so the gap between the target and the
// point's present place is added to the position. At 5 on an axis, with the point landing at 7 and
// a target of 10, the result is 10 - 7 + 5 = 8.
Vector3f Transform::GetPositionForLocalPointAt(const Vector3f& localPoint, const Vector3f& worldTarget) const
{
    return worldTarget - TransformPoint(localPoint) + GetPosition();
}

// The product of the whole chain is kept as a matrix because a rotated child under a non-uniformly
// scaled parent is sheared, which one rotation and one scale vector cannot express.
Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f local = RotationAndScaleMatrix(m_LocalRotation, m_LocalScale);
    if (m_Father == nullptr)
        return local;
    return Multiply3x3(m_Father->GetWorldRotationAndScale(), local);
}

Matrix3x3f Transform::GetWorldScale3x3() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix3x3(Conjugate(GetRotation()), inverseRotation);
    return Multiply3x3(inverseRotation, GetWorldRotationAndScale());
}

// Takes the diagonal left once the world rotation is removed. Shear sits in the other elements and
// is lost here, so for such chains the result is an approximation.
Vector3f Transform::GetWorldScale() const
{
    Matrix3x3f scale = GetWorldScale3x3();
    return Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
}

void Transform::SetScaleFromWorldMatrix(const Matrix3x3f& worldRotationAndScale)
{
    const Vector3f previousScale = m_LocalScale;
    // With unit scale the world matrix holds everything except the scale being sought, so its
    // inverse times the target leaves the local scale on the diagonal. Under an unrotated parent
    // of scale 2, a target scale of 6 gives 3.
    m_LocalScale = kUnitScale;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    if (inverse.Invert())
    {
        Matrix3x3f local = Multiply3x3(inverse, worldRotationAndScale);
        m_LocalScale = Vector3f(local.Get(0, 0), local.Get(1, 1), local.Get(2, 2));
    }
    else
    {
        // A parent chain without volume maps every scale to the same world matrix.
        m_LocalScale = previousScale;
    }
    UpdateScaleKind();
}

// ---- Matrices ----

void Transform::ComputeLocalMatrix(Matrix4x4f& matrix) const
{
    if (m_ScaleKind != kNoScaleTransform)
        matrix.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    else
        matrix.SetTR(m_LocalPosition, m_LocalRotation);
}

int Transform::CalculateTransformMatrix(Matrix4x4f& matrix) const
{
    // A non-zero state means the stored matrix is current. This depends on changes being carried
    // down to descendants, since ancestors are not examined here.
    if (m_CachedMatrixState != 0)
    {
        matrix = m_CachedLocalToWorld;
        return m_CachedMatrixState & kCachedKindBits;
    }

    const Transform* invalid[kMatrixWalkStackSize];
    int count = 0;
    const Transform* walk = this;
    // Collects this transform and its invalid ancestors, nearest first, up to the first valid one.
    // With 40 invalid levels, 31 are collected here and the recursive call below handles the other
    // 9.
    while (walk != nullptr && walk->m_CachedMatrixState == 0 && count < kMatrixWalkStackSize)
    {
        invalid[count++] = walk;
        walk = walk->m_Father;
    }

    // walk is now the first ancestor not collected: valid, beyond the stack's reach, or none.
    Matrix4x4f parentWorld;
    int parentKind = 0;
    const bool hasParent = walk != nullptr;
    if (hasParent)
        parentKind = walk->CalculateTransformMatrix(parentWorld);

    // Goes from the topmost collected transform down to this one, so each parent matrix is ready
    // when its child needs it. The caches filled on the way let siblings start from a valid
    // ancestor.
    for (int i = count - 1; i >= 0; --i)
    {
        const Transform& transform = *invalid[i];
        Matrix4x4f local;
        transform.ComputeLocalMatrix(local);
        int kindBits = transform.m_ScaleKind;
        // Only a root, collected last and with nothing above it, uses its local matrix directly as
        // its world matrix.
        if (hasParent || i != count - 1)
        {
            MultiplyMatrices3x4(parentWorld, local, transform.m_CachedLocalToWorld);
            kindBits = AccumulateTransformKind(parentKind, kindBits);
        }
        else
        {
            transform.m_CachedLocalToWorld = local;
        }
        parentKind = CombineTransformKind(kindBits);
        // The valid bit and the scale kind share one byte. The valid bit keeps it non-zero even
        // for a chain without scale, which would otherwise look uncached.
        transform.m_CachedMatrixState = uint8_t(kCachedMatrixValid | parentKind);
        parentWorld = transform.m_CachedLocalToWorld;
    }

    matrix = m_CachedLocalToWorld;
    return m_CachedMatrixState & kCachedKindBits;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f matrix;
    CalculateTransformMatrix(matrix);
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    // Builds the inverse from its parts instead of inverting the cached matrix, so a flattened
    // axis gives zeros rather than a failed inversion. The parent's inverse goes on the right, as
    // a world point must enter the parent's space first.
    Matrix4x4f worldToLocal;
    worldToLocal.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_ScaleKind != kNoScaleTransform)
    {
        Matrix4x4f inverseScale;
        inverseScale.SetScale(Vector3f(SafeInverse(m_LocalScale.x), SafeInverse(m_LocalScale.y), SafeInverse(m_LocalScale.z)));
        MultiplyMatrices3x4(inverseScale, worldToLocal, worldToLocal);
    }
    if (m_Father != nullptr)
        MultiplyMatrices3x4(worldToLocal, m_Father->GetWorldToLocalMatrix(), worldToLocal);
    return worldToLocal;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    // The transform's own scale is left out, but its world position still includes the scales of
    // its ancestors.
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    return matrix;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f matrix;
    matrix.SetTRInverse(position, rotation);
    return matrix;
}

int Transform::GetWorldScaleMatrix(Matrix4x4f& matrix) const
{
    Matrix4x4f localToWorld;
    const int kind = CalculateTransformMatrix(localToWorld);
    // Without either scale bit the result is the identity, which saves building and multiplying
    // the inverse.
    if ((kind & (kUniformScaleTransform | kNonUniformScaleTransform)) == 0)
    {
        matrix.SetIdentity();
        return kind;
    }
    Matrix4x4f worldToLocalNoScale = GetWorldToLocalMatrixNoScale();
    MultiplyMatrices3x4(worldToLocalNoScale, localToWorld, matrix);
    // Both matrices were built for the same world position, so the product's translation is at
    // most rounding residue; clearing it leaves a pure scale and shear matrix.
    matrix[12] = 0.0f;
    matrix[13] = 0.0f;
    matrix[14] = 0.0f;
    return kind;
}

// One non-uniform scale makes the whole chain non-uniform, so that bit replaces the uniform one
// and callers do not meet both together.
int Transform::CombineTransformKind(int bits)
{
    if ((bits & kNonUniformScaleTransform) != 0)
        bits &= ~kUniformScaleTransform;
    return bits;
}

// Scales within the tolerance of 1 count as no scale. (2, 2, 2) is uniform and (1, 2, 1)
// non-uniform. (-1, 1, 1) has a negative product and is negative, while (-1, -1, 1) has product 1
// and is non-uniform: two flips amount to a rotation.
int Transform::ClassifyScale(const Vector3f& scale)
{
    const bool uniform = std::fabs(scale.x - scale.y) <= kScaleKindTolerance && std::fabs(scale.y - scale.z) <= kScaleKindTolerance;
    if (uniform)
    {
        if (std::fabs(scale.x - 1.0f) <= kScaleKindTolerance)
            return kNoScaleTransform;
        return scale.x >= 0.0f ? kUniformScaleTransform : kNegativeScaleTransform;
    }
    return scale.x * scale.y * scale.z >= 0.0f ? kNonUniformScaleTransform : kNegativeScaleTransform;
}

// ---- Object operations ----

void Transform::SetDefaults()
{
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_LocalScale = kUnitScale;
    UpdateScaleKind();
    // Done directly because the message pass below, which would also do it, is skipped for a
    // transform without a game object.
    m_CachedMatrixState = 0;
    m_HasChanged = 1;
    if (GetGameObjectPtr() != nullptr)
        SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

void Transform::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    if (mode != kDefaultAwakeFromLoad)
        return;
    // The whole subtree is invalidated before the first message, so a handler that reads a
    // descendant's matrix does not get one computed from the earlier pose.
    InvalidateSubtree();
    UpdateScaleKind();
    SendTransformChanged(kRecalculated | kPositionChanged | kRotationChanged | kScaleChanged);
}

bool Transform::IsOwnAncestor() const
{
    // Two walks up at different speeds meet exactly when the parent links loop; the loop is then
    // walked once to see whether this transform is on it, so a chain of any length ends.
    const Transform* slow = this;
    const Transform* fast = this;
    do
    {
        // Reaching the top proves there is no loop. Both links are tested because the fast walk
        // moves two at a time.
        if (fast->m_Father == nullptr || fast->m_Father->m_Father == nullptr)
            return false;
        slow = slow->m_Father;
        fast = fast->m_Father->m_Father;
    } while (slow != fast);
    const Transform* walk = slow;
    do
    {
        if (walk == this)
            return true;
        walk = walk->m_Father;
    } while (walk != slow);
    // A loop exists above, but this transform merely hangs below it. With A and B as each other's
    // parent and C under A, C gets false and keeps its parent, while A and B get true.
    return false;
}

void Transform::CheckConsistency()
{
    Component::CheckConsistency();

    // Has to come before the normalization, where one NaN would spread to all four elements. If
    // every element is replaced by 0, NormalizeSafe turns the result into the identity.
    for (int i = 0; i < 4; ++i)
    {
        if (!IsFinite(m_LocalRotation[i]))
            m_LocalRotation[i] = 0.0f;
    }
    for (int i = 0; i < 3; ++i)
    {
        if (!IsFinite(m_LocalPosition[i]))
            m_LocalPosition[i] = 0.0f;
        if (!IsFinite(m_LocalScale[i]))
            m_LocalScale[i] = 0.0f;
    }
    m_LocalRotation = NormalizeSafe(m_LocalRotation);

    // A transform stored as its own ancestor would make every walk up or down the hierarchy
    // endless: the one whose parent link closes the loop leaves its parent. As its own parent, the
    // child loop below drops it from its own children too.
    if (IsOwnAncestor())
    {
        if (m_Father != this)
            m_Father->RemoveChild(this);
        m_Father = nullptr;
        const GameObject* owner = GetGameObjectPtr();
        WarningStringObject(Format("CheckConsistency: Transform '%s' is its own ancestor; it is detached from its parent",
                                   owner != nullptr ? owner->GetName() : "")
                                .c_str(),
                            GetInstanceID());
    }
    // The parent pointer decides when the two halves of a link disagree: a parent that does not
    // list this transform gets it appended, and the loop below drops listed children that name
    // another parent.
    if (m_Father != nullptr && m_Father->FindChild(this) == m_Father->m_Children.end())
        m_Father->m_Children.push_back(this);

    // The index advances only past an entry that is kept; after an erase the next entry has moved
    // into the same place.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            m_Children.erase(m_Children.begin() + std::ptrdiff_t(i));
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            continue;
        }
        if (child->m_Father != this)
        {
            m_Children.erase(m_Children.begin() + std::ptrdiff_t(i));
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            continue;
        }
        // Searches only behind the current entry, so the first occurrence and its place survive:
        // A, B, A becomes A, B.
        TransformList::iterator extra = std::remove(m_Children.begin() + std::ptrdiff_t(i) + 1, m_Children.end(), child);
        if (extra != m_Children.end())
        {
            m_Children.erase(extra, m_Children.end());
            ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                              child->GetInstanceID());
        }
        ++i;
    }
}

uint32_t Transform::GetSupportedMessages()
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->HasMessageReceiver(kTransformChanged) ? kSupportsTransformChanged : 0;
}

void Transform::SupportedMessagesDidChange(uint32_t mask)
{
    // Remembers whether anyone receives the change message, so SendTransformChanged tests a byte
    // instead of searching for receivers at each change. While it is 0, plain pose changes send
    // nothing.
    m_HasChangeListener = uint8_t(mask & kSupportsTransformChanged);
}

void Transform::RegisterClass()
{
    // The base class record must exist before a class derived from it is registered, so it is
    // created here if the component class has not been registered yet.
    if (Object::GetClassRecord(kComponentClassID) == nullptr)
        Component::RegisterClass();
    Object::RegisterClass(kTransformClassID, kComponentClassID, "Transform", sizeof(Transform),
                          &Object::ProduceHelper<Transform>, false);
}

void Transform::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kTransformClassID, &Transform::RegisterClass, nullptr, nullptr, nullptr);
}
