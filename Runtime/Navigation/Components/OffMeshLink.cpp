/*
 * Keeps one connection of the navigation mesh in step with two end transforms. An update removes
 * the old connection before it creates the new one, and m_LinkRef, zero when there is none, ties
 * the two steps together. The end positions recorded at creation are what later frames compare the
 * transforms with. Registering with the manager only asks for an update; UpdateLinkIfNeeded
 * carries it out.
 */
#include "Runtime/Navigation/Components/OffMeshLink.h"

#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(OffMeshLink)

namespace
{
float SqrDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
} // namespace

OffMeshLink::~OffMeshLink() = default;

void OffMeshLink::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    UpdateLink();
}

void OffMeshLink::AddToManager()
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr || m_ManagerHandle != -1)
        return;
    manager->RegisterOffMeshLink(*this, m_ManagerHandle);
    m_ShouldUpdate = true;
}

void OffMeshLink::RemoveFromManager()
{
    // Runs whatever the handle is, so the connection goes even when the component was not
    // registered.
    RemoveLink();
    if (NavMeshManager* manager = GetNavMeshManager(); manager != nullptr && m_ManagerHandle != -1)
        manager->UnregisterOffMeshLink(m_ManagerHandle);
}

void OffMeshLink::SetEnds(Transform* start, Transform* end)
{
    m_Start = PPtr<Transform>(start);
    m_End = PPtr<Transform>(end);
}

void OffMeshLink::UpdateLink()
{
    GameObject* gameObject = GetGameObjectPtr();
    // Leaves m_ShouldUpdate as it is, so a pending request outlasts the time the object is
    // inactive.
    if (gameObject == nullptr || !gameObject->IsActive() || !GetEnabled())
        return;
    RemoveLink();
    CreateLink();
    // Cleared even when no connection came about, so a failed attempt is repeated only after a new
    // request or once TransformsMoved answers true.
    m_ShouldUpdate = false;
}

void OffMeshLink::UpdateLinkIfNeeded()
{
    if (m_ShouldUpdate || (m_AutoUpdatePositions && TransformsMoved()))
        UpdateLink();
}

void OffMeshLink::RemoveLink()
{
    if (m_LinkRef == 0)
        return;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RemoveOffMeshConnection(m_LinkRef);
    m_LinkRef = 0;
}

// Area 1 is the "Not Walkable" area: such a link would lead nowhere.
void OffMeshLink::CreateLink()
{
    const Transform* start = m_Start.Resolve();
    const Transform* end = m_End.Resolve();
    NavMeshManager* manager = GetNavMeshManager();
    if (start == nullptr || end == nullptr || m_AreaIndex == 1 || manager == nullptr)
        return;
    const Vector3f from = start->GetPosition(), to = end->GetPosition();
    const float startPoint[3] = {from.x, from.y, from.z}, endPoint[3] = {to.x, to.y, to.z};
    m_LinkRef = manager->AddOffMeshConnection(startPoint, endPoint, uint32_t(GetInstanceID()), m_BiDirectional, int(m_AreaIndex));
    if (m_LinkRef == 0)
    {
        // Remembers where the attempt failed, so a link that follows its ends waits for them to
        // move instead of trying again each frame.
        m_LastStartPosition = from;
        m_LastEndPosition = to;
        return;
    }
    manager->SetOffMeshConnectionCost(m_LinkRef, m_CostOverride);
    manager->SetOffMeshConnectionActive(m_LinkRef, m_Activated);
    float registeredStart[3], registeredEnd[3];
    if (manager->GetOffMeshConnectionEndPoints(m_LinkRef, registeredStart, registeredEnd, m_LinkRadius))
    {
        m_LastStartPosition = Vector3f(registeredStart[0], registeredStart[1], registeredStart[2]);
        m_LastEndPosition = Vector3f(registeredEnd[0], registeredEnd[1], registeredEnd[2]);
    }
}

bool OffMeshLink::TransformsMoved() const
{
    const Transform* start = m_Start.Resolve();
    const Transform* end = m_End.Resolve();
    if (start == nullptr || end == nullptr)
        return false;
    // Compares squares to save the roots: a radius of 0.5 gives 0.25, so an end 0.4 away (0.16)
    // stays and one 0.6 away (0.36) counts as moved. The infinite starting positions count as
    // moved too.
    const float limit = m_LinkRadius * m_LinkRadius;
    return SqrDistance(start->GetPosition(), m_LastStartPosition) > limit || SqrDistance(end->GetPosition(), m_LastEndPosition) > limit;
}

void OffMeshLink::RegisterClass()
{
    // The base class record must exist before this class names it as its parent.
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kOffMeshLinkClassID, kBehaviourClassID, "OffMeshLink", sizeof(OffMeshLink), &Object::ProduceHelper<OffMeshLink>, false);
}

void OffMeshLink::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kOffMeshLinkClassID, &OffMeshLink::RegisterClass, nullptr, nullptr, nullptr);
}
