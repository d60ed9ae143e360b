/*
 * Finds managed objects that can be reached from static fields or a given root, and reports those
 * of one class. A state created by ScriptingLivenessBegin carries the visited set and the pending
 * list through the scan calls until ScriptingLivenessFinish. Roots enter through Reach, which
 * queues an object once; Drain takes queued objects, reports matches and feeds their references
 * back into Reach. Where the references lie comes from class metadata, computed once per class and
 * cached. Raw addresses are kept between calls, so objects must stay alive and in place until the
 * scan ends.
 */
#include "Runtime/Mono/ScriptingLiveness.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/Mono/MonoApi.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// Field flags and tokens follow the ECMA-335 metadata format. A TypeDef token has table number 2
// in its top byte and the 1-based row below it, so row 5 is 0x02000005.
enum
{
    kFieldAttributeStatic = 0x10,
    kFieldAttributeLiteral = 0x40,
    kFieldAttributeHasRVA = 0x100,
    kTypeDefTokenBase = 0x02000000,
    kSpecialStaticOffset = -1
};

template<class T>
using LivenessVector = std::vector<T, stl_allocator<T, kMemMonoId>>;
using OffsetList = LivenessVector<int>;

// What a field means to the scan: nothing to follow, one pointer, or an embedded value whose own
// fields may hold pointers.
enum SlotKind
{
    kSlotNone,
    kSlotReference,
    kSlotStruct
};

// An enum is stored as a plain number, so it has nothing to follow. A generic instance can be
// either sort: List<int> is a reference, KeyValuePair<string, int> a struct to look into.
// Primitives and unmanaged pointers take the default.
SlotKind KindOfFieldType(ScriptingType* type)
{
    switch (mono_type_get_type(type))
    {
        case kScriptingTypeString:
        case kScriptingTypeClass:
        case kScriptingTypeObject:
        case kScriptingTypeSZArray:
        case kScriptingTypeArray:
            return kSlotReference;
        case kScriptingTypeValueType:
            return mono_class_is_enum(mono_class_from_mono_type(type)) ? kSlotNone : kSlotStruct;
        case kScriptingTypeGenericInst:
            return mono_class_is_valuetype(mono_class_from_mono_type(type)) ? kSlotStruct : kSlotReference;
        default:
            return kSlotNone;
    }
}

// The values of such fields lie outside the class's ordinary static data, so their offsets must
// not be applied to it. The attribute is recognised by its class name alone, without the
// namespace.
bool IsThreadOrContextStatic(ScriptingField* field)
{
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_field(mono_field_get_parent(field), field);
    if (attributes == nullptr)
        return false;
    bool special = false;
    for (int i = 0; i < attributes->numAttrs && !special; ++i)
    {
        ScriptingClass* attributeClass = mono_method_get_class(attributes->attrs[i].ctor);
        const char* name = mono_class_get_name(attributeClass);
        special = strcmp(name, "ThreadStaticAttribute") == 0 || strcmp(name, "ContextStaticAttribute") == 0;
    }
    // An info marked cached stays with the runtime; only an uncached one is the caller's to free.
    if (!attributes->cached)
        mono_custom_attrs_free(attributes);
    return special;
}

// TypeDef rows (1-based) of the image that declare generic parameters: their statics live in their
// instantiations, which metadata does not list.
LivenessVector<bool> GenericTypeDefinitionRows(ScriptingImage* image, int typeDefRows)
{
    // One extra entry lets the 1-based row numbers index the vector directly.
    LivenessVector<bool> generic(static_cast<size_t>(typeDefRows) + 1, false);
    const MonoTableInfo* table = mono_image_get_table_info(image, kMonoTableGenericParam);
    const int rows = table != nullptr ? mono_table_info_get_rows(table) : 0;
    for (int row = 0; row < rows; ++row)
    {
        uint32_t columns[kMonoGenericParamColumns];
        mono_metadata_decode_row(table, row, columns, kMonoGenericParamColumns);
        // Owner 6 is binary 110: the tag bit is clear, so it names TypeDef row 3. Owner 7 names
        // method row 3 and is skipped.
        const uint32_t owner = columns[kMonoGenericParamOwner];
        // TypeOrMethodDef coded index: tag bit 0 clear for a TypeDef.
        if ((owner & 1) == 0 && (owner >> 1) <= static_cast<uint32_t>(typeDefRows))
            generic[owner >> 1] = true;
    }
    return generic;
}

void CollectAssemblyImage(void* assembly, void* userData)
{
    static_cast<LivenessVector<ScriptingImage*>*>(userData)->push_back(mono_assembly_get_image(static_cast<ScriptingAssembly*>(assembly)));
}
}

// An object enters visited when it is queued, so cycles end and a shared object is reported once.
// reported is never reset, so maxCount limits all scan calls on the state together.
struct ScriptingLivenessState
{
    ScriptingClass* targetClass;
    int maxCount;
    int reported = 0;
    ScriptingLivenessCallback callback;
    void* userData;
    std::unordered_set<ScriptingObject*, std::hash<ScriptingObject*>, std::equal_to<ScriptingObject*>, stl_allocator<ScriptingObject*, kMemMonoId>> visited;
    LivenessVector<ScriptingObject*> pending;
    // Offsets of the reference slots of an instance (from the object's start) or of a value (from the
    // value's start), embedded structs flattened.
    std::unordered_map<ScriptingClass*, OffsetList, std::hash<ScriptingClass*>, std::equal_to<ScriptingClass*>,
                       stl_allocator<std::pair<ScriptingClass* const, OffsetList>, kMemMonoId>>
        slotCache;

    const OffsetList& ReferenceSlots(ScriptingClass* klass)
    {
        auto found = slotCache.find(klass);
        if (found != slotCache.end())
            return found->second;
        OffsetList slots;
        // The runtime counts a struct's field offsets as if it were boxed, but an embedded value
        // has no header. With a 16-byte header, a struct field at 24 becomes 8.
        const int base = mono_class_is_valuetype(klass) ? kScriptingObjectHeaderSize : 0;
        // The parents are walked because the runtime lists only the fields each class declares
        // itself.
        for (ScriptingClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
        {
            void* iterator = nullptr;
            while (ScriptingField* field = mono_class_get_fields(current, &iterator))
            {
                if (mono_field_get_flags(field) & kFieldAttributeStatic)
                    continue;
                AppendSlots(mono_field_get_type(field), static_cast<int>(mono_field_get_offset(field)) - base, slots);
            }
        }
        // Inserted only once complete, since AppendSlots may add entries for embedded structs
        // meanwhile. unordered_map keeps references to its elements valid as it grows, so callers
        // can hold the result while others are added.
        return slotCache.emplace(klass, std::move(slots)).first->second;
    }

    // A struct at offset 24 whose own slots are 0 and 16 adds 24 and 40. The recursion ends
    // because a struct cannot contain an instance field of its own type, and ReferenceSlots skips
    // static fields.
    void AppendSlots(ScriptingType* type, int offset, OffsetList& slots)
    {
        switch (KindOfFieldType(type))
        {
            case kSlotReference:
                slots.push_back(offset);
                break;
            case kSlotStruct:
                for (int inner : OffsetList(ReferenceSlots(mono_class_from_mono_type(type))))
                    slots.push_back(offset + inner);
                break;
            case kSlotNone:
                break;
        }
    }

    void Reach(ScriptingObject* object)
    {
        if (object == nullptr || !visited.insert(object).second)
            return;
        pending.push_back(object);
    }

    void ReachSlots(const char* base, const OffsetList& slots)
    {
        for (int offset : slots)
            Reach(*reinterpret_cast<ScriptingObject* const*>(base + offset));
    }

    // The explicit list keeps a long chain of objects from deepening the call stack. When the
    // limit is reached, objects may remain in pending, and later scan calls report nothing more.
    void Drain()
    {
        while (!pending.empty() && reported < maxCount)
        {
            ScriptingObject* object = pending.back();
            pending.pop_back();
            ScriptingClass* klass = mono_object_get_class(object);
            if (ScriptingClassIsSubclassOf(klass, targetClass))
            {
                ++reported;
                callback(object, userData);
            }
            const char* data = reinterpret_cast<const char*>(object);
            // Array elements are not listed as fields, so arrays need a scan of their own.
            if (mono_class_get_rank(klass) > 0)
                ScanArray(static_cast<ScriptingArray*>(object), klass, data);
            else
                ReachSlots(data, ReferenceSlots(klass));
        }
    }

    void ScanArray(ScriptingArray* array, ScriptingClass* arrayClass, const char* data)
    {
        ScriptingClass* elementClass = mono_class_get_element_class(arrayClass);
        // The length covers all dimensions: a 3 by 4 array is read as 12 elements in a row.
        const int length = static_cast<int>(mono_array_length(array));
        const char* elements = data + kScriptingArrayHeaderSize;
        if (!mono_class_is_valuetype(elementClass))
        {
            for (int i = 0; i < length; ++i)
                Reach(reinterpret_cast<ScriptingObject* const*>(elements)[i]);
            return;
        }
        const OffsetList& slots = ReferenceSlots(elementClass);
        // An array of int, for example, ends here without its elements being read.
        if (slots.empty())
            return;
        const int stride = mono_array_element_size(arrayClass);
        // Widening before the multiplication keeps large arrays from overflowing int: 100 million
        // elements of 24 bytes span 2.4 billion bytes.
        for (int i = 0; i < length; ++i)
            ReachSlots(elements + static_cast<intptr_t>(i) * stride, slots);
    }

    void ScanStaticsOf(ScriptingClass* klass)
    {
        OffsetList slots;
        void* iterator = nullptr;
        while (ScriptingField* field = mono_class_get_fields(klass, &iterator))
        {
            const uint32_t flags = mono_field_get_flags(field);
            // Constants exist only in metadata, and fields with an RVA keep their data in the
            // image, so neither has a reference in the static data.
            if (!(flags & kFieldAttributeStatic) || (flags & (kFieldAttributeLiteral | kFieldAttributeHasRVA)))
                continue;
            const int offset = static_cast<int>(mono_field_get_offset(field));
            if (offset == kSpecialStaticOffset || IsThreadOrContextStatic(field))
                continue;
            AppendSlots(mono_field_get_type(field), offset, slots);
        }
        if (slots.empty())
            return;
        // Asking for the vtable may make the runtime create it, so this waits until the class is
        // known to have reference statics. A class without a vtable or static data is skipped.
        MonoVTable* vtable = mono_class_vtable(ScriptingGetRootDomain(), klass);
        const char* data = vtable != nullptr ? static_cast<const char*>(mono_vtable_get_static_field_data(vtable)) : nullptr;
        if (data != nullptr)
            ReachSlots(data, slots);
    }
};

ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClass* klass, int maxCount, ScriptingLivenessCallback callback, void* userData)
{
    ScriptingLivenessState* state = ZOLVA_NEW(ScriptingLivenessState, kMemMono)();
    state->targetClass = klass;
    state->maxCount = maxCount;
    state->callback = callback;
    state->userData = userData;
    return state;
}

void ScriptingLivenessScanStatics(ScriptingLivenessState* state)
{
    LivenessVector<ScriptingImage*> images;
    // The images are gathered first, so that classes are not loaded inside the runtime's own
    // enumeration of assemblies.
    mono_assembly_foreach(CollectAssemblyImage, &images);
    for (ScriptingImage* image : images)
    {
        const int rows = mono_image_get_table_rows(image, kMonoTableTypeDef);
        const LivenessVector<bool> generic = GenericTypeDefinitionRows(image, rows);
        for (int row = 1; row <= rows; ++row)
        {
            if (generic[row])
                continue;
            if (ScriptingClass* klass = mono_class_get(image, kTypeDefTokenBase | static_cast<uint32_t>(row)))
                state->ScanStaticsOf(klass);
        }
    }
    // Callbacks start only here, after the static fields of all images have been read.
    state->Drain();
}

void ScriptingLivenessScanFromRoot(ScriptingObject* root, ScriptingLivenessState* state)
{
    state->Reach(root);
    state->Drain();
}

void ScriptingLivenessFinish(ScriptingLivenessState* state)
{
    ZOLVA_DELETE(state, kMemMono);
}
