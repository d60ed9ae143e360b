/*
 * Binding happens once and value access many times: BindValue picks the custom, script or native
 * route and fills a BoundCurve, and the Get and Set functions then work from that BoundCurve
 * without another lookup. Script and native fields are found by the CRC32 of their dotted path in
 * a sorted table, built from a component's type tree on first use and kept by the registry. The
 * registry owns those tables, so it has to be created before anything binds. A global callback can
 * drop the script tables earlier, after which the next bind rebuilds them.
 */
#include "Runtime/Animation/Controller/GenericBindingRegistry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace torvane
{
namespace animation
{
namespace
{
// A node carrying this flag never becomes a float or bool entry, but Visit still descends into its
// children.
constexpr uint32_t kNotAnimatableMetaFlag = 0x800000;
constexpr uint32_t kUInt8AsBoolMetaFlag = 0x100;
// Set in a type tree offset that counts from the managed instance instead of the native object:
// 0x80000018 means byte 0x18 of the instance. An offset of -1 has this bit set too, so unknown
// offsets must be ruled out separately.
constexpr uint32_t kManagedOffsetBit = 0x80000000u;
constexpr float kBoolThreshold = 0.001f;
constexpr int kAnimatorClassID = 95;

GenericBindingRegistry* s_Registry = nullptr;

// Both signs count as on, and the threshold itself is off: 0.001 gives false, -0.5 gives true. NaN
// fails both comparisons and is off.
bool IsOn(float value)
{
    return value > kBoolThreshold || value < -kBoolThreshold;
}

// A plain UInt8 is a number and stays unbound unless its flag marks it as a bool. kUnboundCurve
// here only means "neither float nor bool"; for a script, Add may still bind the node as an object
// reference.
int32_t FieldKind(const TypeTreeIterator& node)
{
    const uint32_t flags = node.GetNode()->m_MetaFlag;
    const char* type = node.GetTypeName();
    if ((flags & kNotAnimatableMetaFlag) != 0 || type == nullptr)
        return kUnboundCurve;
    if (std::strcmp(type, "float") == 0)
        return kBindFloat;
    if (std::strcmp(type, "bool") == 0 || (std::strcmp(type, "UInt8") == 0 && (flags & kUInt8AsBoolMetaFlag) != 0))
        return kBindFloatToBool;
    return kUnboundCurve;
}

// Gathers entries in tree order, unsorted. A null scriptClass selects native fields, a non-null
// one the managed fields of that script.
struct TableBuilder
{
    ScriptingClass* scriptClass;
    std::vector<FieldBinding> entries;

    // Depth first. The root's own name is left out of the path, so a child x of a top-level field
    // offset is hashed as "offset.x". Children are visited whatever Add decided about their
    // parent, which is how the floats inside a struct get entries of their own.
    void Visit(const TypeTreeIterator& parent, const std::string& prefix, bool belowRoot)
    {
        for (TypeTreeIterator node = parent.FirstChild(); !node.IsNull(); node = node.NextSibling())
        {
            const char* name = node.GetName();
            const std::string path = prefix.empty() ? std::string(name != nullptr ? name : "") : prefix + "." + (name != nullptr ? name : "");
            Add(node, name, path, !belowRoot);
            Visit(node, path, true);
        }
    }

    void Add(const TypeTreeIterator& node, const char* name, const std::string& path, bool directlyBelowRoot)
    {
        const int32_t kind = FieldKind(node);
        const uint32_t offset = uint32_t(node.GetByteOffset());
        const bool known = node.GetByteOffset() != -1;
        const uint32_t hash = TorvaneCRC32(path.c_str());
        // For a native class only offsets without the managed bit are usable, because
        // BindClassField adds them to the component's address.
        if (scriptClass == nullptr)
        {
            if (known && (offset & kManagedOffsetBit) == 0 && kind != kUnboundCurve)
                entries.push_back({hash, offset, kind, -1});
            return;
        }
        // The native part of a script component is not the script's.
        if (known && (offset & kManagedOffsetBit) == 0)
            return;
        if (known && kind != kUnboundCurve)
        {
            // The bit is stripped because BindScriptField adds the offset straight to the instance
            // pointer.
            entries.push_back({hash, offset & ~kManagedOffsetBit, kind, -1});
            return;
        }
        // What is left may be an object reference. The field is looked up by its bare name on the
        // script class itself, so only top-level nodes qualify; a nested name could match an
        // unrelated field of the script.
        if (!directlyBelowRoot || name == nullptr)
            return;
        ScriptingField* field = ScriptingClassGetField(scriptClass, name);
        if (field == nullptr)
            return;
        ScriptingType* type = ScriptingFieldGetType(field);
        if (type == nullptr || ScriptingTypeGetKind(type) != kScriptingTypeClass)
            return;
        const int classID = ScriptClassToNativeClassID(ScriptingClassFromType(type));
        const int fieldOffset = ScriptingFieldGetOffset(field);
        // Fields whose class maps to no specific native class, or to MonoBehaviour, get no entry.
        // The class ID stored below is also what BindPPtrCurve returns as the value type.
        if (classID == -1 || classID == 0 || classID == MonoBehaviour::kClassID || fieldOffset < 0)
            return;
        entries.push_back({hash, uint32_t(fieldOffset), kBindScriptObjectReference, classID});
    }
};

// Runs from a global callback, so it has to cope with there being no registry.
void CleanupScriptFieldTables()
{
    if (s_Registry != nullptr)
        s_Registry->ClearScriptFieldTables();
}

void InitializeRegistry(void*)
{
    CreateGenericBindingRegistry();
}

void CleanupRegistry(void*)
{
    DestroyGenericBindingRegistry();
}

RuntimeInitCallbacks::Registration s_RegistryCallbacks(InitializeRegistry, CleanupRegistry, 0);

// The type check guards the cast: a reference that resolves to nothing or to another kind of
// object gives null, which callers treat as not bound.
MonoScript* ResolveScript(const GenericBinding& binding)
{
    Object* script = binding.script.Resolve();
    return script != nullptr && script->IsDerivedFrom(MonoScript::kClassID) ? static_cast<MonoScript*>(script) : nullptr;
}

// The component a binding's class names on the game object: the script component running its
// script for class 114, else the first component of or derived from the class.
Component* FindTarget(const GenericBinding& binding, GameObject& gameObject)
{
    if (binding.classID == MonoBehaviour::kClassID)
    {
        MonoScript* script = ResolveScript(binding);
        return script != nullptr ? GetComponentWithScriptClass(gameObject, MonoBehaviour::kClassID, script) : nullptr;
    }
    return gameObject.QueryComponentByType(binding.classID);
}

int BindCustomCurve(const GenericBinding& binding, GameObject& gameObject, GenericBindingRegistry& registry, BoundCurve& bound)
{
    const IAnimationBinding* custom = registry.GetCustomBinding(binding.customType);
    Component* target = custom != nullptr ? FindTarget(binding, gameObject) : nullptr;
    if (target == nullptr)
        return kNotBound;
    // Filled separately and copied out only on success, so a refusal by the custom binding leaves
    // the caller's BoundCurve in its reset state.
    BoundCurve prepared;
    prepared.bindType = binding.customType;
    prepared.customBinding = custom;
    prepared.targetObject = target;
    const int type = custom->BindValue(*target, binding, prepared.boundData);
    if (type != kNotBound)
        bound = prepared;
    return type;
}

// Needs a live managed instance as well as the component, since the bound address points into that
// instance.
int BindScriptField(const GenericBinding& binding, GameObject& gameObject, GenericBindingRegistry& registry, bool objectReference,
                    BoundCurve& bound)
{
    MonoScript* script = ResolveScript(binding);
    auto* behaviour = script != nullptr ? static_cast<MonoBehaviour*>(GetComponentWithScriptClass(gameObject, MonoBehaviour::kClassID, script))
                                        : nullptr;
    ScriptingObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    ScriptingClass* scriptClass = behaviour != nullptr ? behaviour->GetClass() : nullptr;
    if (instance == nullptr || scriptClass == nullptr)
        return kNotBound;
    FieldBindingTable* table = registry.GetScriptFieldTable(*behaviour, scriptClass);
    const FieldBinding* field = table != nullptr ? table->Find(binding.attribute) : nullptr;
    if (field == nullptr)
        return kNotBound;
    // The same table serves float and object-reference curves, so a matching hash is not enough: a
    // float curve must not write into a reference field, nor the reverse.
    const bool matches = objectReference ? field->kind == kBindScriptObjectReference : field->kind == kBindFloat || field->kind == kBindFloatToBool;
    if (!matches)
        return kNotBound;
    bound.targetPtr = reinterpret_cast<uint8_t*>(instance) + field->offset;
    bound.bindType = field->kind;
    bound.targetObject = behaviour;
    return objectReference ? field->classID : field->kind == kBindFloat ? kBoundFloat
                                                                        : kBoundBool;
}
} // namespace

// Relies on the entries being sorted by unsigned attribute. lower_bound may stop at a larger
// attribute or at the end, hence both checks; an empty table gives null.
const FieldBinding* FieldBindingTable::Find(uint32_t attribute)
{
    FieldBinding* begin = Entries();
    FieldBinding* end = begin + count;
    FieldBinding* found = std::lower_bound(begin, end, attribute, [](const FieldBinding& entry, uint32_t value) { return entry.attribute < value; });
    return found != end && found->attribute == attribute ? found : nullptr;
}

// The component serves only as a sample for the layout. The table keeps offsets and no pointer to
// it, so it can serve other objects of the same class.
FieldBindingTable* BuildFieldBindingTable(Object& component, ScriptingClass* scriptClass)
{
    TypeTree tree;
    GenerateTypeTreeForObject(component, tree, 0);
    TableBuilder builder{scriptClass, {}};
    builder.Visit(tree.Root(), std::string(), false);
    // Stable, so that entries with equal hashes keep their tree order and Find returns the one met
    // first in the tree.
    std::stable_sort(builder.entries.begin(), builder.entries.end(),
                     [](const FieldBinding& a, const FieldBinding& b) { return a.attribute < b.attribute; });
    // Header and entries share one allocation, matching Entries(), which starts right after the
    // header. With 8-byte pointers both structs take 16 bytes, so three entries need 16 + 3 * 16 =
    // 64.
    const size_t size = sizeof(FieldBindingTable) + builder.entries.size() * sizeof(FieldBinding);
    auto* table = static_cast<FieldBindingTable*>(ZOLVA_MALLOC_ALIGNED(kMemAnimation, size, alignof(FieldBindingTable)));
    if (table == nullptr)
        return nullptr;
    table->scriptClass = scriptClass;
    table->classID = component.GetClassID();
    table->count = uint32_t(builder.entries.size());
    std::copy(builder.entries.begin(), builder.entries.end(), table->Entries());
    return table;
}

void FreeFieldBindingTable(FieldBindingTable* table)
{
    if (table != nullptr)
        ZOLVA_FREE(kMemAnimation, table);
}

// The comma expression builds the CRC lookup table before the first hash is taken. Hashing field
// paths later relies on that table as well.
GenericBindingRegistry::GenericBindingRegistry()
    : m_Registrations(kMemAnimation),
      m_ScriptTables(kMemAnimation),
      m_ActiveFlagHash((BuildTorvaneCRCTable(), TorvaneCRC32("m_IsActive")))
{
}

// Frees the field tables only; registered custom bindings remain the property of whoever
// registered them.
GenericBindingRegistry::~GenericBindingRegistry()
{
    for (FieldBindingTable*& table : m_ClassTables)
    {
        FreeFieldBindingTable(table);
        table = nullptr;
    }
    ClearScriptFieldTables();
}

bool GenericBindingRegistry::RegisterCustomBinding(int classID, int bindingType, IAnimationBinding* binding)
{
    if (bindingType < 0 || bindingType >= kCustomBindingCount)
        return false;
    // The list only grows: registering a number again adds a second record here, while the slot
    // below keeps just the latest binding.
    m_Registrations.push_back({classID, bindingType});
    m_CustomBindings[bindingType] = binding;
    return true;
}

// Zero is excluded because a customType of 0 means that the binding uses no custom binding.
const IAnimationBinding* GenericBindingRegistry::GetCustomBinding(int bindingType) const
{
    return bindingType > 0 && bindingType < kCustomBindingCount ? m_CustomBindings[bindingType] : nullptr;
}

// Valid IDs run from 0 to 302. Script components don't belong here: they share one class ID but
// differ in fields, so their tables are keyed by managed class.
FieldBindingTable* GenericBindingRegistry::GetClassFieldTable(Object& component)
{
    const int classID = component.GetClassID();
    if (classID < 0 || classID >= kClassTableSize)
        return nullptr;
    // A failed build leaves the slot null, so the next call tries again.
    if (m_ClassTables[classID] == nullptr)
        m_ClassTables[classID] = BuildFieldBindingTable(component, nullptr);
    return m_ClassTables[classID];
}

// A linear search by class pointer. The registry keeps ownership, and the returned pointer is good
// only until ClearScriptFieldTables runs.
FieldBindingTable* GenericBindingRegistry::GetScriptFieldTable(Object& behaviour, ScriptingClass* scriptClass)
{
    for (FieldBindingTable* table : m_ScriptTables)
        if (table->scriptClass == scriptClass)
            return table;
    FieldBindingTable* table = BuildFieldBindingTable(behaviour, scriptClass);
    if (table != nullptr)
        m_ScriptTables.push_back(table);
    return table;
}

// Curves already bound hold no pointer into these tables, only an address and kind copied from an
// entry.
void GenericBindingRegistry::ClearScriptFieldTables()
{
    for (FieldBindingTable* table : m_ScriptTables)
        FreeFieldBindingTable(table);
    m_ScriptTables.clear();
}

GenericBindingRegistry* GetGenericBindingRegistry()
{
    return s_Registry;
}

// A repeated call does nothing, which also keeps the callback from being registered twice.
void CreateGenericBindingRegistry()
{
    if (s_Registry != nullptr)
        return;
    s_Registry = ZOLVA_NEW(GenericBindingRegistry, kMemAnimation)();
    GetGlobalCallbacks().unfiredHook1.Register(CleanupScriptFieldTables);
}

void DestroyGenericBindingRegistry()
{
    if (s_Registry == nullptr)
        return;
    // Unregistered first, so the callback can't outlive the registry it clears.
    GetGlobalCallbacks().unfiredHook1.Unregister(CleanupScriptFieldTables);
    ZOLVA_DELETE(s_Registry, kMemAnimation);
    s_Registry = nullptr;
}

namespace
{
// Fields of a plain class: floats and bools only.
int BindClassField(const GenericBinding& binding, GameObject& gameObject, GenericBindingRegistry& registry, BoundCurve& bound)
{
    // Parameters of the animator are fed from the values, not written to a target.
    if (binding.classID == kAnimatorClassID)
        return kBoundFloat;
    // The active flag is reached through GameObject's own methods, so this case needs no field
    // table and leaves targetPtr unset.
    if (binding.classID == kGameObjectClassID)
    {
        // The animator root's own active flag is never animated.
        if (binding.attribute != registry.GetActiveFlagHash() || binding.path == 0)
            return kNotBound;
        bound.bindType = kBindGameObjectActive;
        bound.targetObject = &gameObject;
        return kBoundBool;
    }
    Component* component = gameObject.QueryComponentByType(binding.classID);
    FieldBindingTable* table = component != nullptr ? registry.GetClassFieldTable(*component) : nullptr;
    const FieldBinding* field = table != nullptr ? table->Find(binding.attribute) : nullptr;
    if (field == nullptr || (field->kind != kBindFloat && field->kind != kBindFloatToBool))
        return kNotBound;
    // The address is fixed at bind time and belongs to this one component, so the curve must be
    // bound again if the component is replaced.
    bound.targetPtr = reinterpret_cast<uint8_t*>(component) + field->offset;
    bound.bindType = field->kind;
    bound.targetObject = component;
    return field->kind == kBindFloat ? kBoundFloat : kBoundBool;
}

// Custom bindings and script fields serve both kinds of curve; native object-reference fields
// are reached only through custom bindings.
int BindValue(const GenericBinding& binding, Transform& transform, GenericBindingRegistry& registry, bool objectReference, BoundCurve& bound)
{
    // Reset first, so a reused BoundCurve carries nothing over from its previous target when this
    // bind fails.
    bound = BoundCurve();
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return kNotBound;
    // Tested before the class, so a custom number also wins on a script component.
    if (binding.customType != 0)
        return BindCustomCurve(binding, *gameObject, registry, bound);
    if (binding.classID == MonoBehaviour::kClassID)
        return BindScriptField(binding, *gameObject, registry, objectReference, bound);
    return objectReference ? kNotBound : BindClassField(binding, *gameObject, registry, bound);
}
} // namespace

// For an animator parameter this returns kBoundFloat with the bind type still 0, so callers should
// judge success by the return value.
int BindCurve(const GenericBinding& binding, Transform& transform, GenericBindingRegistry& registry, BoundCurve& bound)
{
    return BindValue(binding, transform, registry, false, bound);
}

int BindPPtrCurve(const GenericBinding& binding, Transform& transform, GenericBindingRegistry& registry, BoundCurve& bound)
{
    return BindValue(binding, transform, registry, true, bound);
}

// Bools and active flags are read as exactly 1 or 0, whatever nonzero byte is stored. A curve with
// neither a built-in kind nor a custom binding reads as 0.
float GetBoundFloatValue(const BoundCurve& bound)
{
    switch (bound.bindType)
    {
        case kBindFloat:
            return *static_cast<const float*>(bound.targetPtr);
        case kBindFloatToBool:
            return *static_cast<const uint8_t*>(bound.targetPtr) != 0 ? 1.0f : 0.0f;
        case kBindGameObjectActive:
            return static_cast<GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
        default:
            return bound.customBinding != nullptr ? bound.customBinding->GetFloatValue(bound) : 0.0f;
    }
}

bool SetBoundFloatValue(const BoundCurve& bound, float value)
{
    switch (bound.bindType)
    {
        case kBindGameObjectActive:
            static_cast<GameObject*>(bound.targetObject)->SetActive(IsOn(value));
            return false;
        case kBindFloatToBool:
        {
            // The comparison is with the normalised byte: a stored 1 and a value of 0.3 report no
            // change, while a stored 2 becomes 1 and counts as one.
            uint8_t& target = *static_cast<uint8_t*>(bound.targetPtr);
            const uint8_t stored = IsOn(value) ? 1 : 0;
            const bool changed = target != stored;
            target = stored;
            return changed;
        }
        case kBindFloat:
        {
            // Exact comparison with no tolerance. A NaN differs even from itself, so writing one
            // always reports a change.
            float& target = *static_cast<float*>(bound.targetPtr);
            const bool changed = target != value;
            target = value;
            return changed;
        }
        default:
            if (bound.customBinding != nullptr)
                bound.customBinding->SetFloatValue(bound, value);
            return false;
    }
}

// An empty field and an unbound curve both read as instance ID 0.
InstanceID GetBoundPPtrValue(const BoundCurve& bound)
{
    if (bound.bindType == kBindScriptObjectReference)
    {
        ScriptingObject* held = *static_cast<ScriptingObject* const*>(bound.targetPtr);
        return held != nullptr ? ScriptingObjectGetInstanceID(held) : 0;
    }
    return bound.customBinding != nullptr ? bound.customBinding->GetPPtrValue(bound) : 0;
}

bool SetBoundPPtrValue(const BoundCurve& bound, InstanceID instanceID)
{
    if (bound.bindType == kBindScriptObjectReference)
    {
        // The field holds a managed wrapper, not an instance ID, so the object is resolved, and
        // loaded if needed, before the write. Change is judged by wrapper pointer.
        ScriptingObject* wrapper = GetOrCreateScriptingWrapper(Object::InstanceIDToObjectLoadingIfNeeded(instanceID, false));
        ScriptingObject*& target = *static_cast<ScriptingObject**>(bound.targetPtr);
        const bool changed = target != wrapper;
        target = wrapper;
        return changed;
    }
    if (bound.customBinding != nullptr)
        bound.customBinding->SetPPtrValue(bound, instanceID);
    return false;
}
} // namespace animation
} // namespace torvane
