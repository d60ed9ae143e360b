#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/InstanceID.h"
#include "Runtime/ObjectModel/PPtr.h"

class Object;
struct ScriptingObject;

// The serialization passes; their definitions belong to the loading layer.
class NativeStreamWriter;
class NativeStreamReader;
class SwappedStreamReader;
class CheckedReader;
class TypeTreeBuilder;
class PPtrRemapper;

// What an AwakeAfterLoad call finishes. The values are flags that loaders combine with their
// own (loaded from disk, on the loading thread), so every int is a valid mode.
enum AwakeFromLoadMode : int
{
    kDefaultAwakeFromLoad = 0,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    kActivateAwakeFromLoad = 8,
    // Animation wrote serialized fields of the object.
    kAnimationAwakeFromLoad = 0x10
};

// How Object::Produce enters a new object into the instance-ID table.
enum ObjectCreationMode
{
    kCreateObjectDefault = 0, // enter it under the object lock
    kCreateObjectFromNonMainThread = 1, // the caller (the persistent manager) enters it later
    kCreateObjectDefaultNoLock = 2 // the caller already holds the object lock
};

enum ObjectEventKind
{
    kObjectEventDestroyed = 2
};

using ObjectFactory = Object* (*)(MemLabelId label, ObjectCreationMode mode);
using ObjectEventCallback = void (*)(void* userData, Object* object, int eventKind);
using ClassCallback = void (*)();

struct ClassRecord
{
    const ClassRecord* base;
    ObjectFactory factory;
    int32_t classID;
    const char* className;
    int32_t objectSize;
    bool isAbstract;
    // Bits of ClassRecordFlag, set by a class's start-up for the code that asks about them.
    uint32_t flags = 0;
};

enum ClassRecordFlag : uint32_t
{
    // The third flag; the network view's class marks itself with it.
    kClassRecordMarkedFlag = 1u << 2,
};

struct ObjectEventEntry;
class MemoryPool;

// The process-wide pool of event entries ("EventManager"); null until the first entry is needed.
const MemoryPool* GetObjectEventPool();

// Base of every engine object. Objects are created only through a class factory
// (Object::Produce) and destroyed only through DestroySingleObject / Object::DeleteObject,
// which keep the instance-ID table in step; never construct or delete one directly.
class Object
{
public:
    explicit Object(MemLabelId label);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations in their fixed slot order; every engine class keeps it.
    virtual ~Object();
    // Runs during destruction while the instance ID is still valid.
    virtual void CleanupBeforeDestroy() {}
    virtual void AwakeAfterLoad(AwakeFromLoadMode mode) {}
    virtual void AwakeOnLoadingThread() {}
    virtual void CheckConsistency() {}
    virtual void SetDefaults() {}
    virtual void Reset() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    virtual bool IsBulkDataObject() const { return false; }
    virtual void SetHideFlags(int flags);
    virtual int GetRuntimeMemorySize() const { return 0; }
    virtual int GetClassIDVirtual() const { return kObjectClassID; }
    virtual void SetCachedScriptingObject(ScriptingObject* wrapper);
    virtual bool IsScriptObject() const { return false; }
    // The six serialization passes; Object itself transfers no field.
    virtual void TransferWrite(NativeStreamWriter& transfer) {}
    virtual void TransferRead(NativeStreamReader& transfer) {}
    virtual void TransferRemap(PPtrRemapper& transfer) {}
    virtual void TransferTypeTree(TypeTreeBuilder& transfer) {}
    virtual void TransferReadSwapped(SwappedStreamReader& transfer) {}
    virtual void TransferChecked(CheckedReader& transfer) {}
    virtual void OnCreatedByUser() {}

    // Identity and flags.
    InstanceID GetInstanceID() const { return m_InstanceID; }
    int GetClassID() const { return int(m_Flags >> kClassIDShift); }
    MemLabelId GetMemoryLabel() const { return MemLabelId(m_Flags & kMemLabelMask); }
    int GetHideFlags() const { return int((m_Flags >> kHideFlagsShift) & kHideFlagsMask); }
    // Hide flags of an object the engine makes for its own use: hidden and never saved.
    static constexpr int kHideAndDontSave = 61;
    bool IsPersistent() const { return (m_Flags & kPersistentBit) != 0; }
    const char* GetClassName() const { return ClassIDToString(GetClassID()); }
    bool IsDerivedFrom(int baseClassID) const { return IsDerivedFromClassID(GetClassID(), baseClassID); }
    uint32_t GetCachedScriptingObjectHandle() const { return m_ScriptingObjectHandle; }
    ScriptingObject* GetCachedScriptingObject() const { return m_ScriptingObject; }

    // Stores GetClassIDVirtual in the flags word; the class of a live object is read from there.
    void StampClassID();
    void SetIsPersistentFlag(bool persistent);

    // Class registration (main thread, start-up).
    static void RegisterClassCallbacks(int classID, ClassCallback registerClass, ClassCallback initialize,
                                       ClassCallback postInitialize, ClassCallback cleanup);
    static void RegisterClass(int classID, int baseClassID, const char* name, int size, ObjectFactory factory,
                              bool isAbstract);
    // Sets the class record's marked flag (kClassRecordMarkedFlag); nothing for an unregistered class.
    static void MarkClassFlag(int classID);
    static void RegisterClassObject();
    static void InitializeAllClasses();
    static void CallInitializeClass();
    static void CallPostInitializeClass();
    static void CleanupAllClasses();

    // Class queries.
    static const ClassRecord* GetClassRecord(int classID);
    static const char* ClassIDToString(int classID);
    static int StringToClassID(const char* name);
    static int GetSuperClassID(int classID);
    static void FindAllDerivedClasses(int classID, std::vector<int>& result, bool onlyNonAbstract);

    // One bit test; valid once InitializeAllClasses ran. Class IDs outside the matrix only
    // match themselves.
    static bool IsDerivedFromClassID(int classID, int baseClassID)
    {
        if (uint32_t(classID) >= uint32_t(kDerivedFromTableClassCount) ||
            uint32_t(baseClassID) >= uint32_t(kDerivedFromTableClassCount))
            return classID == baseClassID;
        uint32_t bit = uint32_t(baseClassID) + uint32_t(classID) * kDerivedFromTableClassCount;
        return (s_DerivedFromMatrix[bit >> 5] >> (bit & 31)) & 1u;
    }

    // Creation; null for an unregistered or abstract class.
    static Object* Produce(int classID, InstanceID instanceID, MemLabelId label, ObjectCreationMode mode);

    // Destruction.
    static void CleanupAndUnregister(Object* object);
    static void DeleteObject(Object* object);
    static void DestroyAndFree(Object* object);

    // Instance IDs (see InstanceIDMap.cpp).
    static void AssignNewInstanceID(Object* object);
    static void RegisterInstanceID(Object* object);
    static void RegisterInstanceIDLocked(Object* object);
    static void SetInstanceIDAndRegister(Object* object);
    static void ResetInstanceIDFloor();
    void SetInstanceID(InstanceID instanceID) { m_InstanceID = instanceID; }

    static int FindObjectsOfType(int classID, std::vector<Object*>* result, bool sorted);
    // The same into an engine array: counts the live objects derived from classID and, with a
    // list, appends them (sorted by ascending instance ID when asked). Takes no lock.
    static int CountObjectsOfType(int classID, dynamic_array<Object*>* result, bool sorted);
    static int FindInstanceIDsOfType(int classID, std::vector<InstanceID>* result, bool sorted);

    // Reference resolution.
    static Object* LoadObjectByInstanceID(InstanceID instanceID);
    static Object* IDToPointer(InstanceID instanceID, int flags);
    static Object* InstanceIDToObjectLoadingIfNeeded(InstanceID instanceID, bool threaded);
    static bool IsInstanceIDLoadable(InstanceID instanceID);
    static void InstanceIDToSerializedLocation(InstanceID instanceID, SerializedLocation& out);
    static void SerializedLocationToInstanceID(const SerializedLocation& location, InstanceID& out);

    // Event callbacks (main thread). Newest entries run first.
    void AddEvent(ObjectEventCallback callback, void* userData);
    void RemoveEvent(ObjectEventCallback callback, void* userData);
    bool HasEvent(ObjectEventCallback callback, void* userData) const;
    void InvokeEvent(int eventKind);

protected:
    // A factory for concrete classes: allocates under the label with 16-byte alignment. A
    // constructor that throws gets its memory freed before the exception goes on.
    template<class T>
    static Object* ProduceHelper(MemLabelId label, ObjectCreationMode)
    {
        void* memory = AllocateObjectMemory(sizeof(T), label);
        if (memory == nullptr)
            return nullptr;
        try
        {
            return new (memory) T(label);
        }
        catch (...)
        {
            FreeObjectMemory(memory, label);
            throw;
        }
    }
    // Zero-filled, so that the class-ID bits the constructor keeps read as 0 until stamped.
    static void* AllocateObjectMemory(size_t size, MemLabelId label);
    static void FreeObjectMemory(void* memory, MemLabelId label);

private:
    enum : uint32_t
    {
        kMemLabelMask = 0xFFFu,
        kHideFlagsShift = 14,
        kHideFlagsMask = 0x3Fu,
        kPersistentBit = 1u << 20,
        kClassIDShift = 21
    };

    static uint32_t s_DerivedFromMatrix[];

    InstanceID m_InstanceID;
    uint32_t m_Flags;
    ObjectEventEntry* m_EventList;
    uint32_t m_ScriptingObjectHandle;
    ScriptingObject* m_ScriptingObject;
};

// The object of the instance ID (InstanceIDToObject) when its class is classID or derives from
// it; null otherwise.
template<class T>
T* InstanceIDToObjectOfClass(InstanceID instanceID, int classID)
{
    Object* object = InstanceIDToObject(instanceID);
    return object != nullptr && object->IsDerivedFrom(classID) ? static_cast<T*>(object) : nullptr;
}

// Destroys an object through the one destroy path; null does nothing.
void DestroySingleObject(Object* object);
void DestroyObjectByInstanceID(InstanceID instanceID);

// While set, immediate destruction of components is refused (physics and animation set it
// around their callbacks into scripts).
void SetDisableImmediateDestroy(bool disable);
bool GetDisableImmediateDestroy();

// The object lock: one process-wide recursive mutex guarding the instance-ID table and
// run-time ID allocation.
void LockObjectCreation();
void UnlockObjectCreation();
