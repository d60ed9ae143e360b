#include "Runtime/ObjectModel/Object.h"

#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/MemoryPool.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/ObjectModelHooks.h"

struct ObjectEventEntry
{
    void* userData;
    ObjectEventEntry* next;
    ObjectEventCallback callback;
};

namespace
{
bool s_DisableImmediateDestroy = false;

// Event entries come from one pool; it is used from the main thread only and has no lock.
MemoryPool* s_EventPool = nullptr;

void CreateEventPool(void*)
{
    if (s_EventPool == nullptr)
        s_EventPool = ZOLVA_NEW(MemoryPool, kMemPoolAlloc)(false, "EventManager", int(sizeof(ObjectEventEntry)), 4096,
                                                           kMemPoolAlloc, 16);
}

void DestroyEventPool(void*)
{
    ZOLVA_DELETE(s_EventPool, kMemPoolAlloc);
    s_EventPool = nullptr;
}

RuntimeInitCallbacks::Registration s_EventPoolInit(CreateEventPool, DestroyEventPool, 0);

ObjectEventEntry* NewEventEntry(void* userData, ObjectEventEntry* next, ObjectEventCallback callback)
{
    CreateEventPool(nullptr);
    void* block = s_EventPool->Allocate();
    if (block == nullptr)
        return nullptr;
    return new (block) ObjectEventEntry{userData, next, callback};
}

void FreeEventEntry(ObjectEventEntry* entry)
{
    if (s_EventPool != nullptr)
        s_EventPool->Deallocate(entry);
}
} // namespace

static_assert(sizeof(ObjectEventEntry) == 24, "an event entry fills one block of the event pool");

const MemoryPool* GetObjectEventPool()
{
    return s_EventPool;
}

Object::Object(MemLabelId label)
    : m_InstanceID(0),
      m_EventList(nullptr),
      m_ScriptingObjectHandle(0),
      m_ScriptingObject(nullptr)
{
    // The class-ID bits are left as they are: the class ID is stamped once the object gets its
    // instance ID, and fresh factory memory is zero-filled.
    m_Flags = (m_Flags & (~0u << kClassIDShift)) | (uint32_t(label) & kMemLabelMask);
}

Object::~Object() = default;

void Object::SetHideFlags(int flags)
{
    m_Flags = (m_Flags & ~(kHideFlagsMask << kHideFlagsShift)) | ((uint32_t(flags) & kHideFlagsMask) << kHideFlagsShift);
}

void Object::StampClassID()
{
    m_Flags = (m_Flags & ((1u << kClassIDShift) - 1u)) | (uint32_t(GetClassIDVirtual()) << kClassIDShift);
}

void Object::SetIsPersistentFlag(bool persistent)
{
    if (persistent)
        m_Flags |= kPersistentBit;
    else
        m_Flags &= ~kPersistentBit;
}

void Object::SetCachedScriptingObject(ScriptingObject* wrapper)
{
    const ScriptingHooks& scripting = GetScriptingHooks();
    // Binding over an existing wrapper would leak its strong handle; release it first.
    if (m_ScriptingObject != nullptr && m_ScriptingObject != wrapper)
    {
        scripting.setCachedPtr(m_ScriptingObject, nullptr);
        scripting.gcHandleFree(m_ScriptingObjectHandle);
        m_ScriptingObjectHandle = 0;
        m_ScriptingObject = nullptr;
    }
    if (wrapper != nullptr && m_ScriptingObject == nullptr)
    {
        m_ScriptingObjectHandle = scripting.gcHandleNew(wrapper);
        m_ScriptingObject = wrapper;
    }
}

void* Object::AllocateObjectMemory(size_t size, MemLabelId label)
{
    void* memory = ZOLVA_MALLOC_ALIGNED(label, size, 16);
    if (memory != nullptr)
        memset(memory, 0, size);
    return memory;
}

void Object::FreeObjectMemory(void* memory, MemLabelId label)
{
    ZOLVA_FREE(label, memory);
}

Object* Object::Produce(int classID, InstanceID instanceID, MemLabelId label, ObjectCreationMode mode)
{
    const ClassRecord* record = GetClassRecord(classID);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        object->StampClassID();
        if (mode == kCreateObjectDefault)
            RegisterInstanceIDLocked(object);
        else if (mode == kCreateObjectDefaultNoLock)
            RegisterInstanceID(object);
    }
    else
    {
        // The object lock is recursive, so a caller that holds it (mode 2) may take it again.
        AssignNewInstanceID(object);
    }
    return object;
}

void Object::DeleteObject(Object* object)
{
    if (object == nullptr)
        return;
    CleanupAndUnregister(object);
    DestroyAndFree(object);
}

void Object::DestroyAndFree(Object* object)
{
    MemLabelId label = object->GetMemoryLabel();
    void* memory = dynamic_cast<void*>(object);
    object->~Object();
    ZOLVA_FREE(label, memory);
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        const PersistentManagerHooks& persistent = GetPersistentManagerHooks();
        persistent.makeObjectUnpersistent(object->GetInstanceID(), 1);
    }
    LockObjectCreation();
    Object::DeleteObject(object);
    UnlockObjectCreation();
}

void DestroyObjectByInstanceID(InstanceID instanceID)
{
    const PersistentManagerHooks& persistent = GetPersistentManagerHooks();
    persistent.makeObjectUnpersistent(instanceID, 0);
    if (Object* object = FindLiveObject(instanceID))
    {
        LockObjectCreation();
        Object::DeleteObject(object);
        UnlockObjectCreation();
    }
}

void SetDisableImmediateDestroy(bool disable)
{
    s_DisableImmediateDestroy = disable;
}

bool GetDisableImmediateDestroy()
{
    return s_DisableImmediateDestroy;
}

void Object::AddEvent(ObjectEventCallback callback, void* userData)
{
    // An exhausted pool leaves the list as it was (the pool has logged it).
    if (ObjectEventEntry* entry = NewEventEntry(userData, m_EventList, callback))
        m_EventList = entry;
}

void Object::RemoveEvent(ObjectEventCallback callback, void* userData)
{
    for (ObjectEventEntry** link = &m_EventList; *link != nullptr; link = &(*link)->next)
    {
        ObjectEventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            FreeEventEntry(entry);
            return;
        }
    }
}

bool Object::HasEvent(ObjectEventCallback callback, void* userData) const
{
    for (const ObjectEventEntry* entry = m_EventList; entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void Object::InvokeEvent(int eventKind)
{
    // The next entry is read first, so a callback may remove its own entry.
    ObjectEventEntry* entry = m_EventList;
    while (entry != nullptr)
    {
        ObjectEventEntry* next = entry->next;
        entry->callback(entry->userData, this, eventKind);
        entry = next;
    }
}

void Object::CleanupAndUnregister(Object* object)
{
    if (object->m_EventList != nullptr)
    {
        object->InvokeEvent(kObjectEventDestroyed);
        ObjectEventEntry* entry = object->m_EventList;
        while (entry != nullptr)
        {
            ObjectEventEntry* next = entry->next;
            FreeEventEntry(entry);
            entry = next;
        }
        object->m_EventList = nullptr;
    }

    UnregisterInstanceID(object);
    object->CleanupBeforeDestroy();
    object->m_InstanceID = 0;

    if (object->m_ScriptingObject != nullptr)
    {
        const ScriptingHooks& scripting = GetScriptingHooks();
        scripting.setInstanceID(object->m_ScriptingObject, 0);
        object->SetCachedScriptingObject(nullptr);
    }
}
