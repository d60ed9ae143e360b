#pragma once

// Turns the name of one animated float or object-reference value (a component class, a property
// hash, perhaps a script or a custom binding number) into a BoundCurve on one game object, and
// reads and writes bound values. The process-wide registry holds the custom bindings other
// subsystems register and, per class and per script class, the animatable fields found in the
// class's type tree. Main thread only.

#include <cstdint>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/Modules/IAnimation.h"

class Transform;
struct ScriptingClass;

namespace torvane
{
namespace animation
{
enum BoundCurveType : int32_t
{
    kUnboundCurve = 0,
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindFloat = 5,
    kBindFloatToBool = 6,
    kBindGameObjectActive = 7,
    kBindScriptObjectReference = 9
};

// Custom binding numbers lie below this.
enum
{
    kCustomBindingCount = 25
};

// What a binding reports for the bound value: a float, a bool, or (object references) the class
// ID of the referenced type; kNotBound when nothing was bound.
enum BoundValueType : int32_t
{
    kNotBound = -1,
    kBoundBool = 100001,
    kBoundFloat = 100002
};

struct FieldBinding
{
    uint32_t attribute;
    uint32_t offset;
    // kBindFloat, kBindFloatToBool or kBindScriptObjectReference.
    int32_t kind;
    // The referenced class of an object-reference field, else -1.
    int32_t classID;
};

// One block: the header, then count entries sorted by attribute (unsigned).
struct FieldBindingTable
{
    // Null for native classes.
    ScriptingClass* scriptClass;
    int32_t classID;
    uint32_t count;

    FieldBinding* Entries() { return reinterpret_cast<FieldBinding*>(this + 1); }
    // The first entry with the attribute, or null.
    const FieldBinding* Find(uint32_t attribute);
};

class GenericBindingRegistry
{
public:
    enum
    {
        kClassTableSize = 303
    };

    struct Registration
    {
        int classID;
        int bindingType;
    };

    GenericBindingRegistry();
    ~GenericBindingRegistry();
    GenericBindingRegistry(const GenericBindingRegistry&) = delete;
    GenericBindingRegistry& operator=(const GenericBindingRegistry&) = delete;

    // Numbers outside 0 to 24 are refused (false); a later registration of a number replaces the
    // earlier binding.
    bool RegisterCustomBinding(int classID, int bindingType, IAnimationBinding* binding);
    const IAnimationBinding* GetCustomBinding(int bindingType) const;
    const dynamic_array<Registration>& GetRegistrations() const { return m_Registrations; }

    // Built from the component's type tree on first use; null for a class ID outside the table.
    FieldBindingTable* GetClassFieldTable(Object& component);
    // Built from the behaviour's type tree on first use of its managed class.
    FieldBindingTable* GetScriptFieldTable(Object& behaviour, ScriptingClass* scriptClass);
    // Drops the script classes' tables (managed classes may be gone).
    void ClearScriptFieldTables();
    size_t GetScriptFieldTableCount() const { return m_ScriptTables.size(); }

    uint32_t GetActiveFlagHash() const { return m_ActiveFlagHash; }

private:
    dynamic_array<Registration> m_Registrations;
    IAnimationBinding* m_CustomBindings[kCustomBindingCount] = {};
    FieldBindingTable* m_ClassTables[kClassTableSize] = {};
    dynamic_array<FieldBindingTable*> m_ScriptTables;
    uint32_t m_ActiveFlagHash;
};

// The registry made at start-up; null before and after.
GenericBindingRegistry* GetGenericBindingRegistry();
// Start-up and shutdown of the process registry (also for test processes).
void CreateGenericBindingRegistry();
void DestroyGenericBindingRegistry();

// The field table of the component's own type tree; scriptClass set for a script's managed
// fields. The caller frees it with FreeFieldBindingTable.
FieldBindingTable* BuildFieldBindingTable(Object& component, ScriptingClass* scriptClass);
void FreeFieldBindingTable(FieldBindingTable* table);

// Bind a value found on the transform's game object; the result's bind type stays 0 when nothing
// binds. They return the bound value's type.
int BindCurve(const GenericBinding& binding, Transform& transform, GenericBindingRegistry& registry, BoundCurve& bound);
int BindPPtrCurve(const GenericBinding& binding, Transform& transform, GenericBindingRegistry& registry, BoundCurve& bound);

float GetBoundFloatValue(const BoundCurve& bound);
// True when the target's value changed (active flags and custom bindings report no change).
bool SetBoundFloatValue(const BoundCurve& bound, float value);
InstanceID GetBoundPPtrValue(const BoundCurve& bound);
bool SetBoundPPtrValue(const BoundCurve& bound, InstanceID instanceID);
} // namespace animation
} // namespace torvane
