#pragma once

#include "Runtime/ObjectModel/InstanceID.h"

class Object;

// Resolves an instance ID: 0 gives null; an ID in the table gives its object; a positive ID
// not in memory is loaded from its file; a gone run-time object stays null. Main thread only.
Object* InstanceIDToObject(InstanceID instanceID);

// A reference to an object that may outlive it. In memory only the target's instance ID;
// resolution does not check the target's class against T.
template<class T>
class PPtr
{
public:
    PPtr() = default;
    explicit PPtr(InstanceID instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID instanceID) { m_InstanceID = instanceID; }

    T* Resolve() const { return static_cast<T*>(InstanceIDToObject(m_InstanceID)); }
    operator T*() const { return Resolve(); }
    T* operator->() const { return Resolve(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }

    // In every pass a reference is its instance ID in memory; the pass encodes it.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferObjectReference(m_InstanceID);
    }

private:
    InstanceID m_InstanceID = 0;
};
