/*
 * Walks the strong references from a root by having the remap pass call back into the same
 * functor. The outermost GenerateInstanceID call runs the loop, while the calls that TransferRemap
 * makes during it only add to m_Pending. The root enters through the same call, passed as a strong
 * reference.
 */
#include "Runtime/Serialization/IDCollectorFunctor.h"

#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferFlags.h"

InstanceID IDCollectorFunctor::GenerateInstanceID(InstanceID instanceID, uint32_t metaFlags)
{
    if (!(metaFlags & TransferMetaFlags::StrongReference))
        return instanceID;
    if (InstanceIDToObject(instanceID) == nullptr)
        return instanceID;
    // The insert fails for an ID already in the set: if A and B refer to each other, B's reference
    // back to A stops here.
    if (!m_InstanceIDs.insert(instanceID).second)
        return instanceID;
    m_Pending.push_back(instanceID);
    if (m_Walking)
        return instanceID;

    m_Walking = true;
    while (!m_Pending.empty())
    {
        InstanceID next = m_Pending.back();
        m_Pending.pop_back();
        Object* object = InstanceIDToObject(next);
        if (object == nullptr)
            continue;
        PPtrRemapper remapper(TransferFlags::None, false);
        remapper.SetGenerateIDFunctor(this);
        object->TransferRemap(remapper);
    }
    m_Walking = false;
    return instanceID;
}

void CollectReferencedInstanceIDs(Object* object, std::set<InstanceID>& instanceIDs)
{
    if (object == nullptr)
        return;
    IDCollectorFunctor collector(instanceIDs);
    collector.GenerateInstanceID(object->GetInstanceID(), TransferMetaFlags::StrongReference);
}
