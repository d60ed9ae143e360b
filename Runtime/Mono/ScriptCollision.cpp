/*
 * Turns a native collision record into the managed Collision object handed to one of the two
 * sides. The record is stored once per pair, so the flipped flag decides which collider is the
 * receiver, which is the other, and which vectors change sign. Contacts are written straight into
 * a managed array whose elements have the layout of ManagedContactPoint, and the finished array is
 * then attached to the Collision by field name.
 */
#include "Runtime/Mono/ScriptCollision.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"

namespace
{
// The managed ContactPoint, 32 bytes.
struct ManagedContactPoint
{
    // Order and types must follow the managed struct: two vectors of 12 bytes and two IDs of 4
    // make the 32 checked below. With no managed references inside, elements can be written as
    // plain memory.
    Vector3f point;
    Vector3f normal;
    int32_t thisColliderInstanceID;
    int32_t otherColliderInstanceID;
};
static_assert(sizeof(ManagedContactPoint) == 32);

// Contacts carry IDs rather than references, and 0 stands for no collider.
int32_t InstanceIDOf(const Component* component)
{
    return component != nullptr ? int32_t(component->GetInstanceID()) : 0;
}

} // namespace

ScriptingObject* BuildScriptCollision(const CollisionRecord& record)
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    // Tested before anything is allocated, so a failure leaves no half-built object behind.
    if (classes == nullptr || classes->collision == nullptr || classes->contactPoint == nullptr)
        return nullptr;
    // When flipped is set the receiver is side B, so the other side's objects come from A.
    const bool toSideB = record.flipped != 0;
    Component* rigidbody = toSideB ? record.rigidbodyA : record.rigidbodyB;
    Component* collider = toSideB ? record.colliderA : record.colliderB;
    // Velocity and normals follow opposite conventions in the record, so exactly one of them is
    // negated for each receiver. A recorded velocity of (0,-3,0) becomes (0,3,0) for side A, whose
    // normals stay as recorded; side B gets the velocity unchanged and the normals negated.
    const Vector3f relativeVelocity = toSideB ? record.relativeVelocity : -record.relativeVelocity;

    // A negative count is treated as none, and the Collision then gets an array of length 0.
    const int32_t count = record.contactCount > 0 ? record.contactCount : 0;
    ScriptingArray* contacts = ScriptingArrayNew(classes->contactPoint, sizeof(ManagedContactPoint), count);
    for (int32_t i = 0; i < count; ++i)
    {
        const CollisionContactRecord& contact = record.contacts[i];
        ManagedContactPoint& element = *static_cast<ManagedContactPoint*>(ScriptingArrayElementAddress(contacts, i, sizeof(ManagedContactPoint)));
        element.point = contact.point;
        element.normal = toSideB ? -contact.normal : contact.normal;
        element.thisColliderInstanceID = InstanceIDOf(toSideB ? contact.colliderB : contact.colliderA);
        element.otherColliderInstanceID = InstanceIDOf(toSideB ? contact.colliderA : contact.colliderB);
    }

    ScriptingObject* collision = ScriptingObjectNew(classes->collision);
    // The field names are looked up as text, so they must match the managed class exactly.
    ScriptingSetFieldByName(collision, classes->collision, "m_RelativeVelocity", relativeVelocity);
    ScriptingSetFieldByName(collision, classes->collision, "m_Rigidbody", GetOrCreateScriptingWrapper(rigidbody));
    ScriptingSetFieldByName(collision, classes->collision, "m_Collider", GetOrCreateScriptingWrapper(collider));
    ScriptingSetFieldByName(collision, classes->collision, "m_Contacts", static_cast<ScriptingObject*>(contacts));
    return collision;
}
