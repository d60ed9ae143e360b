#pragma once

#include <type_traits>

#include "Runtime/ObjectModel/InstanceID.h"

class Object;

// Resolves an instance ID: 0 gives null; an ID in the table gives its object; a positive ID
// not in memory is loaded from its file; a gone run-time object stays null. Main thread only.
Object* InstanceIDToObject(InstanceID instanceID);

// Logs, with the target's file and path ID, that a reference names an object of another class
// than the one it expects; the reference then resolves to null.
void ReportReferenceOfWrongClass(InstanceID instanceID, const Object& target);

// A reference to an object that may outlive it. In memory only the target's instance ID; a
// target that is not a T (damaged or stale data) resolves to null.
template<class T>
class PPtr
{
public:
    PPtr() = default;
    explicit PPtr(InstanceID instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID instanceID) { m_InstanceID = instanceID; }

    T* Resolve() const
    {
        Object* object = InstanceIDToObject(m_InstanceID);
        if constexpr (std::is_same_v<T, Object>)
            return object;
        else
        {
            T* typed = dynamic_cast<T*>(object);
            if (typed == nullptr && object != nullptr)
                ReportReferenceOfWrongClass(m_InstanceID, *object);
            return typed;
        }
    }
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
