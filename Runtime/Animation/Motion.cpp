/*
 * Ties a motion's links with its users to its lifetime: users are linked both ways, told of
 * changes through one message, and unlinked before the base class cleans up. It also holds the
 * speed formula for subclasses.
 */
#include "Runtime/Animation/Motion.h"

#include <cmath>

#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/EngineMessages.h"

Motion::Motion(MemLabelId label) : NamedObject(label),
                                   m_ObjectUsers(this, kMemDynamicArray)
{
}

Motion::~Motion() = default;

void Motion::CleanupBeforeDestroy()
{
    m_ObjectUsers.ClearAll();
    NamedObject::CleanupBeforeDestroy();
}

void Motion::AddObjectUser(ObjectBackLinkList& user)
{
    ObjectBackLinkList::LinkBoth(m_ObjectUsers, user);
}

void Motion::NotifyUsers()
{
    m_ObjectUsers.SendMessage(kDidModifyMotion);
}

float Motion::EffectiveSpeed(const Vector3f& averageSpeed, float averageAngularSpeed)
{
    const float length = std::sqrt(averageSpeed.x * averageSpeed.x + averageSpeed.y * averageSpeed.y + averageSpeed.z * averageSpeed.z);
    // The factor is computed in double and the product narrowed once: length 5 with angular speed
    // 2 gives 5 × (1 + 1²) = 10.
    const double factor = 1.0 + (double(averageAngularSpeed) / 2.0) * (double(averageAngularSpeed) / 2.0);
    return float(double(length) * factor);
}

void Motion::RegisterClass()
{
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kMotionClassID, kNamedObjectClassID, "Motion", sizeof(Motion), nullptr, true);
}
