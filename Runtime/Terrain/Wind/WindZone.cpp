/*
 * Keeps the active wind zones in a circular linked list and sums what they blow at a box.
 * Activating a zone links its node before the sentinel; deactivating or destroying it unlinks the
 * node. Both sums walk from the sentinel's next node until they return to it, asking the zones for
 * a steady direction and strength or for a pulsing vector. Without a sentinel, zones stay unlinked
 * and both sums are zero.
 */
#include "Runtime/Terrain/Wind/WindZone.h"

#include <cmath>

#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"

namespace
{
// Closes the ring and has no owner, so a walk must stop here before it reads owner.
WindZoneNode* s_Sentinel = nullptr;

void CreateWindZoneList(void*)
{
    s_Sentinel = ZOLVA_NEW(WindZoneNode, kMemTerrain)();
    s_Sentinel->previous = s_Sentinel;
    s_Sentinel->next = s_Sentinel;
}

void DestroyWindZoneList(void*)
{
    if (s_Sentinel == nullptr)
        return;
    WindZoneNode* node = s_Sentinel->next;
    while (node != s_Sentinel)
    {
        // Read before the links are cleared. A cleared node counts as unlinked, so a zone
        // destroyed later does not write through the freed sentinel.
        WindZoneNode* next = node->next;
        node->previous = nullptr;
        node->next = nullptr;
        node = next;
    }
    ZOLVA_DELETE(s_Sentinel, kMemTerrain);
    s_Sentinel = nullptr;
}

RuntimeInitCallbacks::Registration s_WindZoneListInit(&CreateWindZoneList, &DestroyWindZoneList, 0);

Vector3f NormalizedOrZero(const Vector3f& v)
{
    // A zero or NaN length fails the test below and gives the zero vector.
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace

void WindZoneNode::Unlink()
{
    if (!IsLinked())
        return;
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    next = nullptr;
}

void WindZoneNode::InsertBefore(WindZoneNode& position)
{
    // The node must be unlinked, or its old neighbours would keep pointing at it.
    // position.previous is overwritten last because the lines before still need it.
    previous = position.previous;
    next = &position;
    position.previous->next = this;
    position.previous = this;
}

WindZone::WindZone(MemLabelId label) : Behaviour(label)
{
    m_Node.owner = this;
}

WindZone::~WindZone()
{
    m_Node.Unlink();
}

ZOLVA_DEFINE_TRANSFER_SLOTS(WindZone)

void WindZone::AddToManager()
{
    // A repeated call moves the zone to the end of the list instead of linking it twice.
    m_Node.Unlink();
    if (s_Sentinel != nullptr)
        m_Node.InsertBefore(*s_Sentinel);
}

void WindZone::RemoveFromManager()
{
    m_Node.Unlink();
}

Vector3f WindZone::GetPosition() const
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f WindZone::GetForward() const
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr;
    return transform != nullptr ? NormalizedOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)))
                                : Vector3f(0.0f, 0.0f, 1.0f);
}

float WindZone::Falloff(const AABB& box) const
{
    // With a radius of 20, a box 10 away gives 1 - 100 / 400 = 0.75, and one 20 away gives 0,
    // which is out of reach.
    return 1.0f - CalculateSqrDistance(GetPosition(), box) / (m_Radius * m_Radius);
}

Vector3f WindZone::OutwardDirection(const AABB& box) const
{
    const Vector3f sample(box.m_Center.x, box.m_Center.y + box.m_Extent.y * 0.5f, box.m_Center.z);
    // A sample at the zone's own position blows nowhere rather than in a NaN direction.
    return NormalizedOrZero(sample - GetPosition());
}

bool WindZone::GetWindDirectionAndStrength(const AABB& box, Vector3f& direction, float& strength) const
{
    if (m_Mode == kDirectional)
        direction = GetForward();
    else
    {
        // Written so that a NaN falloff does not reach either.
        if (!(Falloff(box) > 0.0f))
            return false;
        direction = OutwardDirection(box);
    }
    // Falloff only decides reach here: a box near a spherical zone's edge still gets the full
    // strength, unlike in ComputeWindVector.
    strength = m_WindMain;
    return true;
}

Vector4f WindZone::ComputeWindVector(const AABB& box, float time) const
{
    // The box's position shifts the phase, so boxes 10 units apart along x are one radian out of
    // step.
    const float phase = time * kPI * m_WindPulseFrequency + 0.1f * box.m_Center.x + 0.1f * box.m_Center.z;
    // The mean of the three cosines stays within -1 and 1, so a magnitude of 0.5 keeps the pulse
    // between 0.5 and 1.5.
    const float pulse =
        m_WindPulseMagnitude * ((std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f) + 1.0f;
    if (m_Mode == kDirectional)
    {
        const Vector3f force = GetForward() * (m_WindMain * pulse);
        return Vector4f(force.x, force.y, force.z, m_WindTurbulence * pulse);
    }
    const float falloff = Falloff(box);
    if (!(falloff > 0.0f))
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const float scale = pulse * falloff;
    const Vector3f force = OutwardDirection(box) * (m_WindMain * scale);
    return Vector4f(force.x, force.y, force.z, m_WindTurbulence * scale);
}

void WindZone::RegisterClass()
{
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "WindZone", sizeof(WindZone), &Object::ProduceHelper<WindZone>, false);
}

void WindZone::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &WindZone::RegisterClass, nullptr, nullptr, nullptr);
}

namespace WindManager
{
WindZoneNode* GetWindZones()
{
    return s_Sentinel;
}

Vector3f ComputeWindForce(const AABB& box, int mode)
{
    Vector3f sum(0.0f, 0.0f, 0.0f);
    if (s_Sentinel == nullptr)
        return sum;
    for (const WindZoneNode* node = s_Sentinel->next; node != s_Sentinel; node = node->next)
    {
        const WindZone& zone = *node->owner;
        // Both stay unset until the call below returns true, and are read only then.
        Vector3f direction;
        float strength;
        if (zone.GetMode() == mode && zone.GetWindDirectionAndStrength(box, direction, strength))
            sum = sum + direction * strength;
    }
    return sum;
}

Vector4f ComputeWindVector(const AABB& box)
{
    Vector4f sum(0.0f, 0.0f, 0.0f, 0.0f);
    if (s_Sentinel == nullptr)
        return sum;
    const TimeManager* time = GetTimeManager();
    // Read once, so that all zones are summed for the same moment; without a time manager it is 0.
    const float now = time != nullptr ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
    for (const WindZoneNode* node = s_Sentinel->next; node != s_Sentinel; node = node->next)
    {
        const Vector4f zone = node->owner->ComputeWindVector(box, now);
        sum = Vector4f(sum.x + zone.x, sum.y + zone.y, sum.z + zone.z, sum.w + zone.w);
    }
    return sum;
}
} // namespace WindManager
