/*
 * Turns the fields of a managed class into flat lists of commands, one list per transfer pass, and
 * caches them for the class. A list is built recursively: base classes first, then each field is
 * filtered, classified and given the handlers of the pass, while a nested class is built in a list
 * of its own and appended behind its parent's command. A depth counter ends composition cycles,
 * and a flag on the lists limits how often that is logged. The cache fills its lists completely
 * before one atomic exchange publishes them, and a thread that loses that race uses the winner's.
 */
#include <cstring>
#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Serialization/ManagedCommands.h"
#include "Runtime/Mono/Serialization/ManagedFieldHandlers.h"

namespace
{
enum
{
    kFieldStatic = 0x10,
    kFieldInitOnly = 0x20,
    kFieldNotSerialized = 0x80,
    kFieldAccessMask = 0xF,
    kFieldPublic = 6,
    kClassSerializable = 0x2000,
    // Counts nesting steps, not fields. Classes A and B that hold each other unfold as A at depth
    // 0, B at 1 and so on up to A at 8, whose B field is refused.
    kDepthLimit = 8,
    kDepthLimitLine = 67
};

struct BuildContext
{
    // The class whose fields are being read. The base walk replaces it with the parent, so the
    // attribute and self-reference tests look at the declaring class.
    ScriptingClass* klass;
    const CommonScriptingClasses* classes;
    // Raised by one for a nested class or an array's element class, but not by the walk to a base
    // class.
    int32_t depth;
    ManagedCommandListKey key;
    const ManagedPassHandlers* handlers;
};

// A null on either side counts as no match, so a common class that is not set matches nothing and
// is never passed to the runtime.
bool IsSubclassOfEntry(ScriptingClass* klass, ScriptingClass* entry)
{
    return klass != nullptr && entry != nullptr && ScriptingClassIsSubclassOf(klass, entry);
}

bool IsManagedArrayOrList(ScriptingClass* klass)
{
    if (klass == nullptr)
        return false;
    // Only one-dimensional arrays count; a multi-dimensional array has another type kind and gets
    // no array command.
    return ScriptingTypeGetKind(ScriptingClassGetType(klass)) == kScriptingTypeSZArray || IsGenericListClass(klass);
}

// The element class of an array class, or of a list's item array.
ScriptingClass* GetArrayElementClass(ScriptingClass* arrayOrList)
{
    if (IsGenericListClass(arrayOrList))
    {
        ScriptingField* items = GetListItemsField(arrayOrList);
        return items != nullptr ? ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(items)) : nullptr;
    }
    return ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(arrayOrList));
}

bool IsSerializableNestedClass(ScriptingClass* klass)
{
    if (klass == nullptr || (ScriptingClassGetFlags(klass) & kClassSerializable) == 0)
        return false;
    // Neither can be instantiated, so a null field of such a class could not be given an object to
    // fill.
    if (ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
        return false;
    ScriptingImage* image = ScriptingClassGetImage(klass);
    // Core library types are refused even when they are marked serializable, so a DateTime field
    // yields no command.
    if (image == ScriptingGetCoreLibraryImage())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    // An index of -1 marks an image the manager does not list. Without a manager no class passes.
    return manager != nullptr && manager->GetAssemblyIndex(image) != -1;
}

void ReportDepthLimit(ManagedSerializationCommandList& list, ScriptingClass* declaringClass)
{
    if (list.depthLimitReported)
        return;
    // Set before logging, so a list with many refused fields logs one error, named after the class
    // of the first of them.
    list.depthLimitReported = 1;
    std::string name = ScriptingClassGetName(declaringClass);
    const char* nameSpace = ScriptingClassGetNamespace(declaringClass);
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        name = std::string(nameSpace) + "::" + name;
    // The script lookup is made on the main thread only; on another thread, or for a class without
    // a script, the message carries context 0.
    int32_t context = 0;
    if (Thread::CurrentThreadIsMainThread())
    {
        if (MonoManager* manager = GetMonoManagerPtr())
        {
            if (MonoScript* script = manager->FindScriptByClass(declaringClass))
                context = script->GetInstanceID();
        }
    }
    const std::string message = "Serialization depth limit exceeded at '" + name +
                                "'. There may be an object composition cycle in one or more of your serialized classes.";
    LogMessage(message.c_str(), 0, "", kDepthLimitLine, kLogModeError, context);
}

// The exclusions come first and hold whatever the field's access or attributes. Only a field that
// passes all of them is then accepted for being public or for carrying an attribute.
bool ShouldSerializeManagedField(ManagedSerializationCommandList& list, const BuildContext& context, ScriptingField* field,
                                 int kind, ScriptingClass* fieldClass)
{
    const uint32_t flags = ScriptingFieldGetFlags(field);
    // Flags of 0x86 hold access 6, which is public, but also 0x80, so such a field is dropped here
    // before its access is looked at.
    if (flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized))
        return false;
    const CommonScriptingClasses& classes = *context.classes;
    if (kind == kScriptingTypeClass)
    {
        if (IsSubclassOfEntry(fieldClass, classes.multicastDelegate))
            return false;
        // A class that directly holds a field of its own type, such as a linked node, would unfold
        // without end, so the field is left out with no error. Engine objects are exempt because
        // they are stored as references, not inline.
        if (fieldClass == context.klass && !IsSubclassOfEntry(context.klass, classes.engineObject))
            return false;
    }
    // Structs and plain values still pass at the limit: a struct cannot contain itself by value,
    // so a cycle can only go on through a class, an array or a list. Engine-object references have
    // the class kind and are refused here too.
    if (context.depth >= kDepthLimit && (kind == kScriptingTypeClass || IsManagedArrayOrList(fieldClass)))
    {
        ReportDepthLimit(list, context.klass);
        return false;
    }
    if (strchr(ScriptingFieldGetName(field), '.') != nullptr)
        return false;
    if ((flags & kFieldAccessMask) == kFieldPublic)
        return true;
    // This attribute opts in the non-public fields of a whole class, the one below a single field.
    // It is asked of the declaring class, so inherited fields are judged by the base that declares
    // them.
    if (classes.serializePrivateVariables != nullptr && ScriptingHasAttribute(context.klass, classes.serializePrivateVariables))
        return true;
    return classes.serializeField != nullptr && ScriptingFieldHasAttribute(context.klass, field, classes.serializeField);
}

void BuildClassCommands(const BuildContext& context, ManagedSerializationCommandList& list, bool baseWalk);

// Goes through Append, so a command reference taken from list before this call must not be used
// after it. Callers therefore finish the parent command first.
void AppendChildren(ManagedSerializationCommandList& list, const ManagedSerializationCommandList& children)
{
    for (const ManagedSerializationCommand& child : children.commands)
        list.Append() = child;
}

// Sets what the field commands have in common. The execute function, the value class and kind and
// the child data are left to the caller and stay zero where a command has no use for them. A field
// without a class gets an empty type name, not a null one.
void FillFieldCommand(ManagedSerializationCommand& command, ScriptingField* field, ScriptingClass* fieldClass, int kind, uint32_t metaFlags)
{
    command.field = field;
    command.name = ScriptingFieldGetName(field);
    command.typeName = fieldClass != nullptr ? ScriptingClassGetName(fieldClass) : "";
    command.fieldClass = fieldClass;
    command.fieldKind = kind;
    command.offset = ScriptingFieldGetOffset(field);
    command.metaFlags = metaFlags;
}

// An array or list field takes one command. Elements with a stored form of their own use the
// element handler of that form; otherwise the element class is built once as child commands, which
// describe each element alike.
void AddManagedArrayFieldCommand(const BuildContext& context, ManagedSerializationCommandList& list, ScriptingField* field,
                                 ScriptingClass* fieldClass, int kind)
{
    ScriptingClass* elementClass = GetArrayElementClass(fieldClass);
    if (elementClass == nullptr)
        return;
    const int elementKind = ScriptingTypeGetKind(ScriptingClassGetType(elementClass));
    const CommonScriptingClasses& classes = *context.classes;
    uint32_t metaFlags = kManagedFieldMetaFlag;
    bool holdsReferences = false;
    const ManagedValueType valueType = ClassifyManagedValue(elementKind, elementClass, classes, field, metaFlags, holdsReferences);
    // kManagedValueNone is -1, so this test has to come before valueType is used as an index into
    // the handler table.
    if (valueType != kManagedValueNone)
    {
        // In the remap pass an int array is dropped here, while an array of engine-object
        // references or GUI styles is kept.
        if (context.key.referencesOnly && !holdsReferences)
            return;
        ManagedSerializationCommand& command = list.Append();
        FillFieldCommand(command, field, fieldClass, kind, metaFlags);
        command.execute = context.handlers->elementArray;
        command.elementHandler = context.handlers->elements[valueType];
        command.valueClass = elementClass;
        command.valueKind = elementKind;
        return;
    }
    // An array of arrays ends here: its element is itself an array, neither struct nor class, so
    // the field gets no command.
    if ((elementKind != kScriptingTypeValueType && elementKind != kScriptingTypeClass) || !IsSerializableNestedClass(elementClass))
        return;
    // A cycle through an array reports in the element list only: its flag is never passed back.
    ManagedSerializationCommandList children;
    BuildContext childContext{elementClass, context.classes, context.depth + 1, context.key, context.handlers};
    BuildClassCommands(childContext, children, false);
    // The children are built before the parent command, so in the remap pass an element class with
    // nothing in its list leaves no command behind. Callback commands count as children too, so a
    // class that receives callbacks is kept.
    if (context.key.referencesOnly && children.commands.empty())
        return;
    ManagedSerializationCommand& command = list.Append();
    FillFieldCommand(command, field, fieldClass, kind, metaFlags);
    command.execute = context.handlers->elementArray;
    command.elementHandler = context.handlers->nestedClassArray;
    command.valueClass = elementClass;
    command.valueKind = elementKind;
    // Counts all commands below this one, not just the direct ones. An element class with an int
    // and a struct of two floats gives 4: the int, the struct's own command and its two floats. A
    // walker can so step past the whole subtree at once.
    command.childCount = int32_t(children.commands.size());
    command.elementTypeName = ScriptingClassGetName(elementClass);
    AppendChildren(list, children);
}

// Tries three forms in turn: an array or list, a value with a stored form of its own, and a
// serializable class stored inline. A field that fits none of them gets no command.
void AddManagedFieldCommand(const BuildContext& context, ManagedSerializationCommandList& list, ScriptingField* field,
                            ScriptingClass* fieldClass, int kind)
{
    if (IsManagedArrayOrList(fieldClass))
    {
        AddManagedArrayFieldCommand(context, list, field, fieldClass, kind);
        return;
    }
    const CommonScriptingClasses& classes = *context.classes;
    uint32_t metaFlags = kManagedFieldMetaFlag;
    bool holdsReferences = false;
    const ManagedValueType valueType = ClassifyManagedValue(kind, fieldClass, classes, field, metaFlags, holdsReferences);
    if (valueType != kManagedValueNone)
    {
        if (context.key.referencesOnly && !holdsReferences)
            return;
        ManagedSerializationCommand& command = list.Append();
        FillFieldCommand(command, field, fieldClass, kind, metaFlags);
        command.execute = context.handlers->fields[valueType];
        command.valueClass = fieldClass;
        command.valueKind = kind;
        return;
    }
    // A generic instance has a type kind of its own, so a field of such a type is not stored
    // inline.
    if ((kind != kScriptingTypeValueType && kind != kScriptingTypeClass) || !IsSerializableNestedClass(fieldClass))
        return;
    ManagedSerializationCommandList children;
    // The nested list starts from the parent's flag and hands its own back at the end, so an error
    // logged in one branch keeps the branches after it quiet.
    children.depthLimitReported = list.depthLimitReported;
    BuildContext childContext{fieldClass, context.classes, context.depth + 1, context.key, context.handlers};
    BuildClassCommands(childContext, children, false);
    if (context.key.referencesOnly && children.commands.empty())
        return;
    ManagedSerializationCommand& command = list.Append();
    FillFieldCommand(command, field, fieldClass, kind, metaFlags);
    command.execute = context.handlers->nestedClass;
    command.valueClass = fieldClass;
    command.valueKind = kind;
    command.childCount = int32_t(children.commands.size());
    AppendChildren(list, children);
    list.depthLimitReported |= children.depthLimitReported;
}

// The class's implementation of the interface method, resolved on a fresh unconstructed instance.
ScriptingMethod* ResolveCallback(ScriptingClass* klass, ScriptingMethod* interfaceMethod)
{
    if (interfaceMethod == nullptr)
        return nullptr;
    // The instance only serves the virtual lookup and is not kept. Its constructor is not run, so
    // building a list does not trigger the side effects a script's constructor may have.
    ScriptingObject* instance = ScriptingObjectNew(klass);
    return instance != nullptr ? ScriptingObjectGetVirtualMethod(instance, interfaceMethod) : nullptr;
}

// The command is added in the list of each pass that is built, and its two flags record on which
// side of the fields it stands. A class that does not implement the receiver interface gets
// neither command.
void AppendCallbackCommand(const BuildContext& context, ManagedSerializationCommandList& list, bool before)
{
    const CommonScriptingClasses& classes = *context.classes;
    if (!IsSubclassOfEntry(context.klass, classes.serializationCallbackReceiver))
        return;
    ScriptingMethod* method = ResolveCallback(context.klass, before ? classes.onBeforeSerialize : classes.onAfterDeserialize);
    if (method == nullptr)
        return;
    ManagedSerializationCommand& command = list.Append();
    command.execute = context.handlers->serializationCallback;
    command.name = ScriptingMethodGetName(method);
    command.callbackMethod = method;
    command.beforeFields = before ? 1 : 0;
    command.afterFields = before ? 0 : 1;
}

// The order of the calls is the order of the list. For a class C derived from B, derived from
// MonoBehaviour, it is the callback before, B's fields, C's fields and the callback after.
void BuildClassCommands(const BuildContext& context, ManagedSerializationCommandList& list, bool baseWalk)
{
    const CommonScriptingClasses& classes = *context.classes;
    // A base walk adds no callback: the method was already resolved virtually on the most derived
    // class, and a second command would make it run twice.
    if (!baseWalk)
        AppendCallbackCommand(context, list, true);

    ScriptingClass* parent = ScriptingClassGetParent(context.klass);
    // The engine's script bases and System.Object end the walk, so none of their own fields gets a
    // command.
    if (parent != nullptr && parent != classes.monoBehaviour && parent != classes.scriptableObject && parent != classes.systemObject)
    {
        BuildContext baseContext = context;
        baseContext.klass = parent;
        BuildClassCommands(baseContext, list, true);
    }

    ScriptingFieldList fields;
    ScriptingClassGetFields(context.klass, fields);
    for (ScriptingField* field : fields)
    {
        ScriptingType* type = ScriptingFieldGetType(field);
        const int kind = ScriptingTypeGetKind(type);
        ScriptingClass* fieldClass = ScriptingClassFromType(type);
        if (ShouldSerializeManagedField(list, context, field, kind, fieldClass))
            AddManagedFieldCommand(context, list, field, fieldClass, kind);
    }

    if (!baseWalk)
        AppendCallbackCommand(context, list, false);
}
}

// The write pass gives {3, 0} and the remap pass {7, 1}. Lists are found by the exact pair, so a
// lookup needs a key made the same way as the one the list was built with.
ManagedCommandListKey GetManagedCommandListKey(ManagedTransferPass pass)
{
    return ManagedCommandListKey{uint8_t(pass), uint8_t(pass == kManagedRemap ? 1 : 0)};
}

// Value initialization is what zeroes the fields a caller leaves out. The reference holds only
// until the next Append, since growth can move the array.
ManagedSerializationCommand& ManagedSerializationCommandList::Append()
{
    commands.push_back(ManagedSerializationCommand());
    return commands.back();
}

// The root class starts at depth 0, and a null class leaves the list as it was. The handlers are
// those of the key's pass, so a list fits transfers of that pass only.
void BuildManagedCommands(ScriptingClass* klass, const CommonScriptingClasses& classes, ManagedCommandListKey key, ManagedSerializationCommandList& list)
{
    if (klass == nullptr)
        return;
    BuildContext context{klass, &classes, 0, key, &GetManagedPassHandlers(ManagedTransferPass(key.pass))};
    BuildClassCommands(context, list, false);
}

// metaFlags is only added to, so the caller has to set it first: 0x800 becomes 0x900 for a boolean
// and 0x2000800 for a char. holdsReferences is reset on entry, so its earlier value does not
// matter.
ManagedValueType ClassifyManagedValue(int kind, ScriptingClass* klass, const CommonScriptingClasses& classes, ScriptingField* field,
                                      uint32_t& metaFlags, bool& holdsReferences)
{
    holdsReferences = false;
    switch (kind)
    {
        case kScriptingTypeBoolean:
            metaFlags |= kManagedBooleanMetaFlag;
            return kManagedValueUInt8;
        case kScriptingTypeU1:
            return kManagedValueUInt8;
        case kScriptingTypeI1:
            return kManagedValueSInt8;
        case kScriptingTypeChar:
            metaFlags |= kManagedCharMetaFlag;
            return kManagedValueUInt16;
        case kScriptingTypeU2:
            return kManagedValueUInt16;
        case kScriptingTypeI2:
            return kManagedValueSInt16;
        case kScriptingTypeI4:
            return kManagedValueSInt32;
        case kScriptingTypeU4:
            return kManagedValueUInt32;
        case kScriptingTypeI8:
            return kManagedValueSInt64;
        case kScriptingTypeU8:
            return kManagedValueUInt64;
        case kScriptingTypeR4:
            return kManagedValueFloat;
        case kScriptingTypeR8:
            return kManagedValueDouble;
        case kScriptingTypeString:
            return kManagedValueString;
        default:
            break;
    }
    if (klass == nullptr)
        return kManagedValueNone;
    const struct
    {
        ScriptingClass* klass;
        ManagedValueType type;
    } kValueTypes[] = {
        {classes.vector3, kManagedValueVector3},
        {classes.vector2, kManagedValueVector2},
        {classes.vector4, kManagedValueVector4},
        {classes.rect, kManagedValueRect},
        {classes.quaternion, kManagedValueQuaternion},
        {classes.matrix4x4, kManagedValueMatrix4x4},
        {classes.bounds, kManagedValueBounds},
        {classes.color, kManagedValueColor},
        {classes.color32, kManagedValueColor32},
        {classes.layerMask, kManagedValueLayerMask},
    };
    // Matched by identity: a script's own struct with the layout of Vector3 is not recognised here
    // and can only be stored field by field.
    for (const auto& entry : kValueTypes)
    {
        if (entry.klass != nullptr && entry.klass == klass)
            return entry.type;
    }
    // An enum is stored as its underlying integer. Here int, the C# default, and byte are
    // accepted; an enum over short, for instance, is logged and has no stored form.
    if (kind == kScriptingTypeValueType && ScriptingClassIsEnum(klass))
    {
        const int underlying = ScriptingTypeGetKind(ScriptingClassGetElementType(klass));
        if (underlying == kScriptingTypeI4)
            return kManagedValueSInt32;
        if (underlying == kScriptingTypeU1)
            return kManagedValueUInt8;
        LogMessage(FormatUnsupportedEnumMessage(field).c_str(), 0, "", 190, kLogModeError, 0);
        return kManagedValueNone;
    }
    const struct
    {
        ScriptingClass* klass;
        ManagedValueType type;
    } kEngineBackedClasses[] = {
        {classes.animationCurve, kManagedValueAnimationCurve},
        {classes.gradient, kManagedValueGradient},
        {classes.rectOffset, kManagedValueRectOffset},
        {classes.guiStyle, kManagedValueGUIStyle},
    };
    for (const auto& entry : kEngineBackedClasses)
    {
        if (entry.klass != nullptr && entry.klass == klass)
        {
            // A style holds its background textures and its font.
            holdsReferences = entry.type == kManagedValueGUIStyle;
            return entry.type;
        }
    }
    // Tested last and by inheritance, so a class derived from the engine's object class is stored
    // as a reference and not unfolded into its fields.
    if (kind == kScriptingTypeClass && IsSubclassOfEntry(klass, classes.engineObject))
    {
        holdsReferences = true;
        return kManagedValueReference;
    }
    return kManagedValueNone;
}

// Searches the first m_Count entries only. The pointer stays valid as long as the cache does,
// since the entries are an array inside it and do not change once it is installed.
const ManagedSerializationCommandList* ManagedSerializationCommandCache::Find(ManagedCommandListKey key) const
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].key == key)
            return &m_Entries[i].list;
    }
    return nullptr;
}

// Takes no lock: threads that arrive together may each build a cache, but one is installed and the
// others read from it.
const ManagedSerializationCommandList* ManagedSerializationCommandCache::GetCommandList(MonoScriptCache* scriptCache, ManagedCommandListKey key, uint8_t& reported)
{
    if (scriptCache == nullptr)
        return nullptr;
    std::atomic<ManagedSerializationCommandCache*>& slot = scriptCache->GetSerializationCommandCacheSlot();
    for (;;)
    {
        // Acquire pairs with the release half of the exchange below, so a thread that sees the
        // pointer also sees the finished lists. On this path reported is left as it was.
        if (ManagedSerializationCommandCache* installed = slot.load(std::memory_order_acquire))
            return installed->Find(key);
        MonoManager* manager = GetMonoManagerPtr();
        // Nothing is installed here, so a later call can still build the cache once the manager
        // and the class are there.
        if (manager == nullptr || scriptCache->GetClass() == nullptr)
            return nullptr;
        static const ManagedTransferPass kCachedPasses[] = {kManagedNativeRead, kManagedWrite, kManagedTypeTree, kManagedRemap, kManagedCheckedRead};
        ManagedSerializationCommandCache* cache = new ManagedSerializationCommandCache();
        for (ManagedTransferPass pass : kCachedPasses)
        {
            // The five passes take entries 0 to 4 of the seven, and m_Count, which bounds Find,
            // grows with them.
            Entry& entry = cache->m_Entries[cache->m_Count++];
            entry.key = GetManagedCommandListKey(pass);
            entry.list.depthLimitReported = reported;
            BuildManagedCommands(scriptCache->GetClass(), manager->GetCommonClasses(), entry.key, entry.list);
            // Handed on to the next list, so a cycle through nested fields that one pass has
            // logged is not logged again by the passes after it.
            reported |= entry.list.depthLimitReported;
        }
        ManagedSerializationCommandCache* expected = nullptr;
        // The strong form fails only when the slot already holds another thread's cache, and this
        // one is then deleted. Either way the loop goes round once more and returns a list of the
        // installed cache.
        if (!slot.compare_exchange_strong(expected, cache, std::memory_order_acq_rel))
            Destroy(cache);
    }
}

void ManagedSerializationCommandCache::Destroy(ManagedSerializationCommandCache* cache)
{
    delete cache;
}
