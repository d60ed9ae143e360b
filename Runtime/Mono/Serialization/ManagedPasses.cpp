/*
 * Moves the serialized fields of a managed object through one transfer: reading them, writing
 * them, describing them as a type tree or remapping their references. A RunManagedCommands
 * overload starts RunPass, which takes the class's cached command list or builds a temporary one,
 * and ExecuteManagedCommands walks that flat list with an iterator and a context. The context is
 * the shared state: it carries the instance, the untyped transfer pointer, the iterator and, for
 * arrays, the array being handled. Commands of nested classes follow their parent in the same
 * list, so a nested handler must take them out of the iterator before the outer walk goes on. The
 * handlers are templates over the transfer and the stored type, gathered in one table per transfer
 * that GetManagedPassHandlers hands out.
 */
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ManagedArrays.h"
#include "Runtime/Mono/Serialization/ManagedBitField.h"
#include "Runtime/Mono/Serialization/ManagedCommands.h"
#include "Runtime/Mono/Serialization/ManagedEngineBackedValues.h"
#include "Runtime/Mono/Serialization/ManagedFieldHandlers.h"
#include "Runtime/Mono/Serialization/ManagedSerialization.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// These flags choose code at compile time. A stream reader takes fields purely by position, while
// the checked reader can report a property as not found, so the two often need separate branches.
template<class T>
inline constexpr bool kIsStreamReader = std::is_same_v<T, NativeStreamReader> || std::is_same_v<T, SwappedStreamReader>;
template<class T>
inline constexpr bool kIsCheckedReader = std::is_same_v<T, CheckedReader>;
template<class T>
inline constexpr bool kIsReader = kIsStreamReader<T> || kIsCheckedReader<T>;
template<class T>
inline constexpr bool kIsWriter = std::is_same_v<T, NativeStreamWriter>;
template<class T>
inline constexpr bool kIsTypeTree = std::is_same_v<T, TypeTreeBuilder>;
template<class T>
inline constexpr bool kIsRemapper = std::is_same_v<T, PPtrRemapper>;

// The stored form of each ManagedValueType, in its order. The managed value types have the memory
// layout of these engine types, so their values are transferred in place; the engine-backed classes
// go through a temporary engine value.
using ManagedStoredTypes = std::tuple<uint8_t, int8_t, uint16_t, int16_t, int32_t, uint32_t, int64_t, uint64_t, float, double, std::string,
                                      Vector2f, Vector3f, Vector4f, Rectf, Quaternionf, Matrix4x4f, AABB, ColorRGBA, ColorRGBA32,
                                      ManagedBitField, PPtr<Object>, AnimationCurve, Gradient, RectOffset, GUIStyle>;
// Only the number of entries is checked here. Two swapped entries would still compile and would
// give both value types the wrong handler, because MakePassHandlers pairs them by position.
static_assert(std::tuple_size_v<ManagedStoredTypes> == kManagedValueTypeCount, "one stored type per ManagedValueType");

// The context holds the transfer as a void pointer, so the cast is valid only when the running
// commands were made for the same transfer type that RunPass was given.
template<class Transfer>
Transfer& PassOf(const ManagedTransferContext& context)
{
    return *static_cast<Transfer*>(context.transfer);
}

// Raw struct data has no object header, while offsets count it.
uint8_t* FieldAddress(const ManagedTransferContext& context, const ManagedSerializationCommand& command)
{
    // For example, if the header took 16 bytes, a field with offset 16 would lie at base + 16 in
    // an object and at base + 0 in raw struct data.
    return static_cast<uint8_t*>(context.base) + command.offset - (context.isObject ? 0 : kScriptingObjectHeaderSize);
}

// Asks about the last property, so it has to be called before another one is read. The other
// passes have no missing fields and answer true.
template<class Transfer>
bool DidReadField(Transfer& transfer)
{
    if constexpr (kIsCheckedReader<Transfer>)
        return transfer.DidReadLastProperty();
    else
        return true;
}

// Whether the stream was reported corrupted: a refused count leaves the field as it was.
template<class Transfer>
bool IsStreamBroken(Transfer& transfer)
{
    // The writer, the type tree and the remapper consume no stored data, so they cannot find it
    // broken.
    if constexpr (kIsReader<Transfer>)
        return transfer.GetCacheReader().IsOutOfBounds();
    else
        return false;
}

// "PPtr<$" class name ">"; "PPtr<$>" without a class.
std::string ManagedPPtrTypeName(ScriptingClass* klass)
{
    return std::string("PPtr<$") + (klass != nullptr ? ScriptingClassGetName(klass) : "") + ">";
}

// One engine-object reference in the pass's form. Its type-tree node records no offset.
template<class Transfer>
void TransferReference(Transfer& transfer, int32_t& instanceID, const char* name, ScriptingClass* klass, uint32_t metaFlags)
{
    // Streams store the bare reference. The name, class and flags have no place in them and are
    // ignored here.
    if constexpr (kIsStreamReader<Transfer> || kIsWriter<Transfer>)
        transfer.TransferObjectReference(instanceID);
    else if constexpr (kIsTypeTree<Transfer>)
    {
        const std::string typeName = ManagedPPtrTypeName(klass);
        transfer.BeginTransfer(name, typeName.c_str(), nullptr, metaFlags);
        transfer.TransferObjectReference(instanceID);
        transfer.EndTransfer();
    }
    else if constexpr (kIsCheckedReader<Transfer>)
    {
        const std::string typeName = ManagedPPtrTypeName(klass);
        CheckedReader::ConversionFunction converter = nullptr;
        const int result = transfer.BeginTransfer(name, typeName.c_str(), &converter, true);
        // A property that was not found has not been opened, so EndTransfer must not follow. The
        // caller's instanceID keeps the value it came with.
        if (result == CheckedReader::kNotFound)
            return;
        // Any other result did open the property, so it is closed below even when its value is not
        // taken.
        if (result > 0)
            transfer.TransferObjectReference(instanceID);
        transfer.EndTransfer();
    }
    else
    {
        // The remapper gets the flags from a stack instead of an argument. The push and the pop
        // test the same condition, so the flags cannot stay on for later references.
        if (metaFlags != 0)
            transfer.PushMetaFlag(metaFlags);
        transfer.TransferObjectReference(instanceID);
        if (metaFlags != 0)
            transfer.PopMetaFlag();
    }
}

// A field of an engine-backed class, through a temporary engine value: the reads fill it from the
// data and copy it into the object in the field (a new one when the field is null); the write copies
// it out of the object, or of a new one left unstored when the field is null; the type tree
// describes a default value. Only styles hold references: the remap passes a style's through the
// remapper and stores the style back, so a null style field holds a new style afterwards.
template<class Transfer, class Value>
void TransferEngineBackedField(const ManagedSerializationCommand& command, ManagedTransferContext& context, uint8_t* address)
{
    Transfer& transfer = PassOf<Transfer>(context);
    ScriptingObject** slot = reinterpret_cast<ScriptingObject**>(address);
    Value value;
    if constexpr (kIsRemapper<Transfer>)
    {
        if constexpr (std::is_same_v<Value, GUIStyle>)
        {
            if (slot == nullptr)
                return;
            // The conversion works on a local copy of the pointer, which is stored back once the
            // new values are in. The callback comes last so that it sees the finished style.
            ScriptingObject* object = *slot;
            ManagedToEngineValue(command.valueClass, object, value);
            transfer.Transfer(value, command.name, command.metaFlags);
            EngineToManagedValue(command.valueClass, value, object);
            *slot = object;
            InvokeOnAfterDeserialize(object, command.valueClass);
        }
    }
    else if constexpr (kIsWriter<Transfer>)
    {
        ScriptingObject* object = slot != nullptr ? *slot : nullptr;
        ManagedToEngineValue(command.valueClass, object, value);
        transfer.Transfer(value, command.name, command.metaFlags);
    }
    else
    {
        // The transfer runs even when there is no object to fill, because a stream must still move
        // past this field for the next one to start at the right place.
        transfer.Transfer(value, command.name, command.metaFlags);
        if constexpr (kIsReader<Transfer>)
        {
            // A property missing from the data leaves the object in the field untouched instead of
            // overwriting it with the default engine value.
            if (slot == nullptr || !DidReadField(transfer))
                return;
            EngineToManagedValue(command.valueClass, value, *slot);
            if constexpr (std::is_same_v<Value, GUIStyle>)
                InvokeOnAfterDeserialize(*slot, command.valueClass);
        }
    }
}

// A plain field: a number, a string, an engine value type, an engine-object reference or an
// engine-backed class.
template<class Transfer, class Stored>
void TransferField(const ManagedSerializationCommand& command, ManagedTransferContext& context)
{
    Transfer& transfer = PassOf<Transfer>(context);
    // There is no base when an element class is only being described. The address is then null,
    // and the branches below work on temporaries instead of the field.
    uint8_t* address = context.base != nullptr ? FieldAddress(context, command) : nullptr;
    if constexpr (std::is_same_v<Stored, PPtr<Object>>)
    {
        ScriptingObject** slot = reinterpret_cast<ScriptingObject**>(address);
        int32_t instanceID = 0;
        // Only these passes need the present reference. The reads start from 0 and the type tree
        // has no use for an actual value.
        if constexpr (kIsWriter<Transfer> || kIsRemapper<Transfer>)
            instanceID = slot != nullptr ? ScriptingObjectGetInstanceID(*slot) : 0;
        TransferReference(transfer, instanceID, command.name, command.valueClass, command.metaFlags);
        // The wrapper must be of the field's class: anything else in the field would break managed
        // type safety, so the remap applies the same test as the reads.
        if constexpr (kIsReader<Transfer>)
        {
            if (slot != nullptr && DidReadField(transfer))
                *slot = ReadManagedReference(instanceID, transfer.GetFlags(), command.valueClass, command.name);
        }
        else if constexpr (kIsRemapper<Transfer>)
        {
            // The remapper returns its result in instanceID. The wrapper is looked up from that ID
            // even if it did not change.
            if (slot != nullptr)
                *slot = ManagedWrapperOfClass(instanceID, transfer.GetFlags(), command.valueClass);
        }
    }
    else if constexpr (kIsEngineBackedValue<Stored>)
        TransferEngineBackedField<Transfer, Stored>(command, context, address);
    else if constexpr (kIsRemapper<Transfer>)
        return;
    else if constexpr (std::is_same_v<Stored, std::string>)
    {
        ScriptingString** slot = reinterpret_cast<ScriptingString**>(address);
        std::string text;
        if constexpr (kIsWriter<Transfer>)
        {
            if (slot != nullptr)
                text = ManagedStringToString(*slot);
        }
        transfer.Transfer(text, command.name, command.metaFlags);
        if constexpr (kIsReader<Transfer>)
        {
            // A read replaces the string object instead of changing it, and a property missing
            // from the data keeps the old one.
            if (slot != nullptr && DidReadField(transfer))
                *slot = ScriptingStringNew(text.c_str());
        }
    }
    else
    {
        // Zeroed storage takes the field's place when there is no object, so the type tree can
        // describe the type and a reader can still consume its bytes.
        Stored scratch{};
        // The value is transferred directly in the field's own memory, so there is no copy back
        // that would need a DidReadField test, unlike the branches above.
        Stored* value = address != nullptr ? reinterpret_cast<Stored*>(address) : &scratch;
        transfer.Transfer(*value, command.name, command.metaFlags);
        // Small values are padded so that the next field starts on a four-byte boundary: a byte
        // stored at position 8 ends at 9, and the next field begins at 12. Reads, writes and the
        // type tree all run this line, which keeps them agreed on the layout. ColorRGBA32 fills
        // four bytes and needs no padding.
        if constexpr (sizeof(Stored) < 4)
            transfer.Align();
    }
}

// "InternalOnAfterDeserialize" on every style of an array that was filled from data.
void NotifyStyles(const ManagedArrayRef& ref, ScriptingClass* styleClass)
{
    for (int32_t i = 0; i < ref.length; ++i)
        InvokeOnAfterDeserialize(*ScriptingArrayElementRef(ref.array, i), styleClass);
}

// The element handler of an array or list of Element values.
template<class Transfer, class Element>
void TransferElementArray(const ManagedSerializationCommand& command, ManagedTransferContext& context)
{
    Transfer& transfer = PassOf<Transfer>(context);
    ManagedArrayRef& ref = *context.array;
    // Elements pass through this engine-side buffer and not through the managed array itself, so a
    // read that fails can be dropped before the array is touched.
    ElementBuffer<Element> buffer;
    if constexpr (kIsRemapper<Transfer>)
    {
        // Only references and styles can hold object IDs. For every other element type the remap
        // returns without looking at the array.
        if constexpr (std::is_same_v<Element, PPtr<Object>>)
        {
            CopyManagedArrayToElementBuffer(buffer, ref);
            if (command.metaFlags != 0)
                transfer.PushMetaFlag(command.metaFlags);
            for (PPtr<Object>& element : buffer)
                transfer.TransferValue(element);
            if (command.metaFlags != 0)
                transfer.PopMetaFlag();
            // This copies the IDs back through ref. Whether the array is then stored in the field
            // is decided by ExecuteElementArrayCommand, which does so only when the remapper is
            // replacing.
            CopyElementBufferToManagedArray(buffer, ref, command.valueClass, transfer.GetFlags());
        }
        else if constexpr (std::is_same_v<Element, GUIStyle>)
        {
            CopyManagedArrayToElementBuffer(buffer, ref);
            if (command.metaFlags != 0)
                transfer.PushMetaFlag(command.metaFlags);
            for (GUIStyle& style : buffer)
                transfer.TransferValue(style);
            if (command.metaFlags != 0)
                transfer.PopMetaFlag();
            CopyElementBufferToManagedArray(buffer, ref, command.valueClass, transfer.GetFlags());
            NotifyStyles(ref, command.valueClass);
        }
        return;
    }
    else if constexpr (kIsTypeTree<Transfer>)
    {
        // Described from a scratch element, so no node records an offset. A byte array marks its
        // "Array" node aligned as well; references are typed by the managed element class.
        transfer.BeginTransfer(command.name, "vector", nullptr, command.metaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, 0);
        if constexpr (std::is_same_v<Element, PPtr<Object>>)
        {
            int32_t instanceID = 0;
            TransferReference(transfer, instanceID, "data", command.valueClass, 0);
        }
        else
        {
            Element element{};
            transfer.Transfer(element, "data");
        }
        transfer.EndArrayTransfer();
        // The two alignments mark different nodes. An array of uint8_t gets both, an array of
        // int16_t only the outer one after EndTransfer, and an array of int32_t neither.
        if constexpr (std::is_same_v<Element, uint8_t>)
            transfer.Align();
        transfer.EndTransfer();
        if constexpr (sizeof(Element) < 4)
            transfer.Align();
    }
    else
    {
        if constexpr (kIsWriter<Transfer>)
            CopyManagedArrayToElementBuffer(buffer, ref);
        // Taken before the transfer so that the test below can tell damage met in this array from
        // damage reported earlier. Only a stream that breaks during this array makes its result be
        // dropped.
        const bool wasBroken = IsStreamBroken(transfer);
        transfer.Transfer(buffer, command.name, command.metaFlags);
        // The padding comes once after the whole array, not after each element. With a four-byte
        // count, three byte elements end at 7 and one byte of padding brings the position to 8.
        if constexpr (sizeof(Element) < 4)
            transfer.Align();
        if constexpr (kIsReader<Transfer>)
        {
            if (DidReadField(transfer) && (wasBroken || !IsStreamBroken(transfer)))
            {
                CopyElementBufferToManagedArray(buffer, ref, command.valueClass, transfer.GetFlags(), command.name);
                // This is the signal for ExecuteElementArrayCommand to store the array. Without it
                // the field would keep what it held before the read.
                ref.changed = 1;
                if constexpr (std::is_same_v<Element, GUIStyle>)
                    NotifyStyles(ref, command.valueClass);
            }
        }
    }
}

// Takes the command's children out of the running iterator, for the command to run them itself.
ManagedCommandIterator TakeChildren(const ManagedSerializationCommand& command, ManagedTransferContext& context)
{
    // The running command has already been stepped over, so next points at its first child. With
    // the list A, N, n1, n2, B and a childCount of 2 for N, the result covers n1 and n2, and the
    // outer iterator moves on to B with 1 remaining. childCount must count descendants at every
    // depth, since the outer walk skips exactly that many commands.
    ManagedCommandIterator& outer = *context.iterator;
    const ManagedSerializationCommand* first = outer.next;
    outer.next += command.childCount;
    outer.remaining = int32_t(outer.end - outer.next);
    return ManagedCommandIterator{first, first, first + command.childCount, command.childCount, command.childCount};
}

// The object held in a class-typed slot, created (and stored) when the slot is null.
ScriptingObject* GetOrCreateSlotObject(ScriptingObject** slot, ScriptingClass* klass)
{
    // The new object goes into the slot at once, so what the children read ends up in the object
    // that the holder refers to.
    if (*slot == nullptr)
        *slot = NewConstructedManagedObject(klass);
    return *slot;
}

// The context the children of a nested-class field run with: a struct in place inside its holder,
// a class through the object in the field, created and stored when null (in every pass, so even
// describing an object fills its null nested fields).
ManagedTransferContext NestedClassTarget(const ManagedSerializationCommand& command, const ManagedTransferContext& context)
{
    // The iterator stays null here because ExecuteChildManagedCommands sets it when the children
    // start.
    ManagedTransferContext target{1, nullptr, command.fieldClass, nullptr, context.transfer, nullptr};
    // Without a holder the children get no base either, so they too work on temporaries.
    if (context.base == nullptr)
        return target;
    uint8_t* address = FieldAddress(context, command);
    if (command.fieldKind == kScriptingTypeValueType)
    {
        // The struct lies inside its holder with no header of its own, and clearing isObject makes
        // FieldAddress take the header size off the children's offsets.
        target.isObject = 0;
        target.base = address;
        return target;
    }
    target.base = GetOrCreateSlotObject(reinterpret_cast<ScriptingObject**>(address), command.fieldClass);
    return target;
}

// A class or struct field stored as its own fields in order. Plain streams put nothing around
// them, so there the children run directly, while the type tree and the checked reader open a
// named node first.
template<class Transfer>
void TransferNestedClass(const ManagedSerializationCommand& command, ManagedTransferContext& context)
{
    Transfer& transfer = PassOf<Transfer>(context);
    // The children must be taken before any return. If the field is not found and they were still
    // in the outer iterator, they would run next as if they were fields of the holder.
    ManagedCommandIterator children = TakeChildren(command, context);
    // This comes before the property is looked up, so a null class field receives its new object
    // even when the data does not contain the field.
    ManagedTransferContext target = NestedClassTarget(command, context);
    if constexpr (kIsTypeTree<Transfer>)
    {
        transfer.BeginTransfer(command.name, command.typeName, nullptr, command.metaFlags);
        ExecuteChildManagedCommands(children, target);
        transfer.EndTransfer();
    }
    else if constexpr (kIsCheckedReader<Transfer>)
    {
        CheckedReader::ConversionFunction converter = nullptr;
        const int result = transfer.BeginTransfer(command.name, command.typeName, &converter, true);
        if (result == CheckedReader::kNotFound)
            return;
        if (result > 0)
            ExecuteChildManagedCommands(children, target);
        transfer.EndTransfer();
    }
    else if constexpr (kIsRemapper<Transfer>)
    {
        if (command.metaFlags != 0)
            transfer.PushMetaFlag(command.metaFlags);
        ExecuteChildManagedCommands(children, target);
        if (command.metaFlags != 0)
            transfer.PopMetaFlag();
    }
    else
        ExecuteChildManagedCommands(children, target);
}

// Runs the element class's commands on element index of the array; a null class element first
// receives a new constructed instance.
void RunOnArrayElement(ManagedCommandIterator children, ManagedTransferContext& context, ScriptingArray* array, int32_t index,
                       ScriptingClass* elementClass, bool isStruct, int elementSize)
{
    ManagedTransferContext target{1, nullptr, elementClass, nullptr, context.transfer, nullptr};
    if (isStruct)
    {
        // Struct elements lie one after another in the array's own memory, without headers. Class
        // elements are references and go through a slot instead.
        target.isObject = 0;
        target.base = ScriptingArrayElementAddress(array, index, elementSize);
    }
    else
        target.base = GetOrCreateSlotObject(ScriptingArrayElementRef(array, index), elementClass);
    // The children iterator is passed to this function by value because running it moves it to its
    // end. Each element therefore starts again at the first child command.
    ExecuteChildManagedCommands(children, target);
}

// An array or list of serializable classes or structs. The streams hold a count followed by the
// fields of each element, and the type-tree forms wrap each element in a "data" node.
template<class Transfer>
void TransferNestedClassArray(const ManagedSerializationCommand& command, ManagedTransferContext& context)
{
    Transfer& transfer = PassOf<Transfer>(context);
    // Taken first, as for a single nested class, so that each early return leaves the outer
    // iterator past the children.
    ManagedCommandIterator children = TakeChildren(command, context);
    ManagedArrayRef& ref = *context.array;
    ScriptingClass* elementClass = command.valueClass;
    const bool isStruct = ScriptingClassIsValueType(elementClass);
    const int elementSize = ScriptingClassGetElementSize(elementClass);
    if constexpr (kIsStreamReader<Transfer>)
    {
        int32_t count = 0;
        transfer.TransferBasicData(count);
        // Every element takes at least one byte of the data that remains, also when its class stores
        // nothing, so a count can never size an array beyond the bytes left.
        if (count < 0 || !transfer.GetCacheReader().CheckAvailable(uint64_t(count)))
            return;
        // An array of the right length is reused, and its existing class elements are read into
        // instead of being replaced. A refused count or a failed allocation returns with changed
        // still 0, so the field is not stored.
        if (ref.array == nullptr || ref.length != count)
        {
            ScriptingArray* array = ScriptingArrayNew(elementClass, elementSize, count);
            if (array == nullptr)
                return;
            ref = ManagedArrayRef{array, count, 0};
        }
        ref.changed = 1;
        for (int32_t i = 0; i < count; ++i)
            RunOnArrayElement(children, context, ref.array, i, elementClass, isStruct, elementSize);
    }
    else if constexpr (kIsWriter<Transfer>)
    {
        // A length of -1 stands for no array and is stored as a count of 0.
        int32_t length = ref.length < 0 ? 0 : ref.length;
        transfer.TransferBasicData(length);
        // The data has no form for a null class element. RunOnArrayElement puts a new instance
        // into the array and writes that one's fields.
        for (int32_t i = 0; i < length; ++i)
            RunOnArrayElement(children, context, ref.array, i, elementClass, isStruct, elementSize);
    }
    else if constexpr (kIsRemapper<Transfer>)
    {
        if (command.metaFlags != 0)
            transfer.PushMetaFlag(command.metaFlags);
        for (int32_t i = 0; i < ref.length; ++i)
            RunOnArrayElement(children, context, ref.array, i, elementClass, isStruct, elementSize);
        if (command.metaFlags != 0)
            transfer.PopMetaFlag();
    }
    else if constexpr (kIsTypeTree<Transfer>)
    {
        transfer.BeginTransfer(command.name, command.elementTypeName, nullptr, command.metaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, 0);
        transfer.BeginTransfer("data", "Generic Mono", nullptr, 0);
        // The description has no base, so it depends on the element class alone and neither reads
        // nor fills actual elements.
        ManagedTransferContext described{1, nullptr, elementClass, nullptr, context.transfer, nullptr};
        ExecuteChildManagedCommands(children, described);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else
    {
        CheckedReader::ConversionFunction converter = nullptr;
        const int result = transfer.BeginTransfer(command.name, command.elementTypeName, &converter, true);
        if (result == CheckedReader::kNotFound)
            return;
        // The count goes in as the present length, and the size of the array is judged by what it
        // holds after BeginArrayTransfer.
        int32_t count = ref.length < 0 ? 0 : ref.length;
        if (result > 0 && transfer.BeginArrayTransfer("Array", "Array", count))
        {
            if (ref.array == nullptr || ref.length != count)
            {
                ScriptingArray* array = ScriptingArrayNew(elementClass, elementSize, count);
                ref = array != nullptr ? ManagedArrayRef{array, count, 0} : ref;
            }
            // If the allocation failed, ref still describes the old array and the lengths differ.
            // The elements are then skipped, but the open nodes are still closed below.
            if (ref.array != nullptr && ref.length == count)
            {
                ref.changed = 1;
                for (int32_t i = 0; i < count; ++i)
                {
                    // Cleared for each element so that a converter set for the previous one is not
                    // carried over.
                    converter = nullptr;
                    // An element that was not found keeps what is in the array. It was not opened,
                    // so the loop goes on without EndTransfer.
                    if (transfer.BeginTransfer("data", command.elementTypeName, &converter, true) == CheckedReader::kNotFound)
                        continue;
                    RunOnArrayElement(children, context, ref.array, i, elementClass, isStruct, elementSize);
                    transfer.EndTransfer();
                }
            }
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
}

// The execute function of every array and list command.
template<class Transfer>
void ExecuteElementArrayCommand(const ManagedSerializationCommand& command, ManagedTransferContext& context)
{
    ManagedArrayAccessor accessor;
    // A length of -1 means that the field holds no array, which differs from an empty array with
    // length 0.
    ManagedArrayRef ref{nullptr, -1, 0};
    // The type tree is built from the command alone, so it needs no access to the field.
    if constexpr (!kIsTypeTree<Transfer>)
    {
        accessor.Init(context, command);
        ref = accessor.GetArray();
    }
    if constexpr (kIsWriter<Transfer> || kIsRemapper<Transfer>)
    {
        // A null array or list is handled as a new empty one, so it is written with a count of 0
        // and reads back as empty, not as null.
        if (ref.length == -1)
            ref = ManagedArrayRef{ScriptingArrayNew(command.valueClass, ScriptingClassGetElementSize(command.valueClass), 0), 0, 0};
        if (ref.array == nullptr)
            return;
    }
    // The copy keeps the array pointer away from the commands that follow. Its iterator pointer is
    // still the shared one, so children taken by the element handler are also skipped in the outer
    // walk.
    ManagedTransferContext elementContext = context;
    elementContext.array = &ref;
    command.elementHandler(command, elementContext);
    if constexpr (kIsReader<Transfer>)
    {
        if (ref.changed)
            accessor.StoreArray(ref);
    }
    else if constexpr (kIsRemapper<Transfer>)
    {
        // When the remapper is not replacing, the field keeps its own array, and a null field
        // stays null. When it is replacing, a null field receives the empty array made above.
        if (PassOf<Transfer>(context).IsReplacing())
            accessor.StoreArray(ref);
    }
}

template<class Transfer>
void RunSerializationCallback(const ManagedSerializationCommand& command, ManagedTransferContext& context)
{
    // The command's place in the list decides when the callback runs; this only decides whether it
    // does. Reads run those marked afterFields and writes those marked beforeFields. A remap runs
    // the beforeFields ones, and with CloneObject set it runs the others too. The type tree runs
    // none.
    bool run = false;
    if constexpr (kIsReader<Transfer>)
        run = command.afterFields != 0;
    else if constexpr (kIsWriter<Transfer>)
        run = command.beforeFields != 0;
    else if constexpr (kIsRemapper<Transfer>)
        run = command.beforeFields != 0 || (PassOf<Transfer>(context).GetFlags() & TransferFlags::CloneObject) != 0;
    if (!run || context.base == nullptr)
        return;
    // A struct's method takes its raw data as the instance.
    ScriptingInvocationNoArgs invocation(command.callbackMethod);
    invocation.object = static_cast<ScriptingObject*>(context.base);
    invocation.Invoke(nullptr);
}

// Expands over all indices, so that the handler at position n serves the n-th stored type. For
// example, std::string is entry 10, so fields[10] becomes TransferField for std::string.
template<class Transfer, size_t... Index>
ManagedPassHandlers MakePassHandlers(std::index_sequence<Index...>)
{
    ManagedPassHandlers handlers{};
    ((handlers.fields[Index] = &TransferField<Transfer, std::tuple_element_t<Index, ManagedStoredTypes>>), ...);
    ((handlers.elements[Index] = &TransferElementArray<Transfer, std::tuple_element_t<Index, ManagedStoredTypes>>), ...);
    handlers.nestedClass = &TransferNestedClass<Transfer>;
    handlers.elementArray = &ExecuteElementArrayCommand<Transfer>;
    handlers.nestedClassArray = &TransferNestedClassArray<Transfer>;
    handlers.serializationCallback = &RunSerializationCallback<Transfer>;
    return handlers;
}

template<class Transfer>
const ManagedPassHandlers& PassHandlers()
{
    // Built once, on the first call for this transfer type. The table lives until the program
    // ends, so the returned reference may be kept.
    static const ManagedPassHandlers handlers = MakePassHandlers<Transfer>(std::make_index_sequence<kManagedValueTypeCount>());
    return handlers;
}

template<class Transfer>
void RunPass(Transfer& transfer, ManagedTransferPass pass, ScriptingObject* instance, ScriptingClass* klass, MonoScriptCache* scriptCache)
{
    // Nothing is consumed or produced without both an instance and a class, so the stream position
    // does not move either.
    if (instance == nullptr || klass == nullptr)
        return;
    const ManagedCommandListKey key = GetManagedCommandListKey(pass);
    uint8_t reported = 0;
    const ManagedSerializationCommandList* list = ManagedSerializationCommandCache::GetCommandList(scriptCache, key, reported);
    // Declared at this level because list may point to it. It has to live until
    // ExecuteManagedCommands has returned.
    ManagedSerializationCommandList temporary;
    // With no cached list the commands are built for this one run and thrown away afterwards,
    // which costs a build on every such call.
    if (list == nullptr)
    {
        MonoManager* manager = GetMonoManagerPtr();
        if (manager == nullptr)
            return;
        BuildManagedCommands(klass, manager->GetCommonClasses(), key, temporary);
        list = &temporary;
    }
    // Only reads register the instance, and the other passes give null. The scope lasts until the
    // function returns, so it covers the whole run, including nested objects.
    ManagedReadOwnerScope owner(kIsReader<Transfer> ? instance : nullptr);
    ExecuteManagedCommands(*list, &transfer, instance, klass);
}
}

const ManagedPassHandlers& GetManagedPassHandlers(ManagedTransferPass pass)
{
    // The remap leaves the switch and shares the final return, which also gives a value outside
    // the enum a valid table.
    switch (pass)
    {
        case kManagedNativeRead:
            return PassHandlers<NativeStreamReader>();
        case kManagedSwappedRead:
            return PassHandlers<SwappedStreamReader>();
        case kManagedWrite:
            return PassHandlers<NativeStreamWriter>();
        case kManagedCheckedRead:
            return PassHandlers<CheckedReader>();
        case kManagedTypeTree:
            return PassHandlers<TypeTreeBuilder>();
        case kManagedRemap:
            break;
    }
    return PassHandlers<PPtrRemapper>();
}

void ExecuteChildManagedCommands(ManagedCommandIterator& iterator, ManagedTransferContext& context)
{
    // Handlers find the iterator through the context, so TakeChildren must see the one that is
    // being walked here.
    context.iterator = &iterator;
    while (iterator.next != iterator.end)
    {
        const ManagedSerializationCommand* command = iterator.next;
        // Stepping forward before the call is what lets a handler find its children at next. The
        // handler may move next further, so the loop reads it afresh each time. It stops only when
        // next lands exactly on end, so a childCount must not reach beyond the list.
        ++iterator.next;
        iterator.remaining = int32_t(iterator.end - iterator.next);
        command->execute(*command, context);
    }
}

void ExecuteManagedCommands(const ManagedSerializationCommandList& list, void* transfer, ScriptingObject* instance, ScriptingClass* klass)
{
    const ManagedSerializationCommand* begin = list.commands.begin();
    const int32_t count = int32_t(list.commands.size());
    // The iterator points into the list's own storage, so the list must not be changed or
    // destroyed while its commands run.
    ManagedCommandIterator iterator{begin, begin, begin + count, count, count};
    // The outermost target is a whole object, so isObject is 1 and the field offsets are used
    // unchanged.
    ManagedTransferContext context{1, instance, klass, &iterator, transfer, nullptr};
    ExecuteChildManagedCommands(iterator, context);
}

// In each of these overloads the pass value must match the transfer type. RunPass picks the
// commands by the pass, and their handlers cast the untyped pointer back to that type.
void RunManagedCommands(NativeStreamReader& transfer, ScriptingObject* instance, ScriptingClass* klass, MonoScriptCache* scriptCache)
{
    RunPass(transfer, kManagedNativeRead, instance, klass, scriptCache);
}

void RunManagedCommands(SwappedStreamReader& transfer, ScriptingObject* instance, ScriptingClass* klass, MonoScriptCache* scriptCache)
{
    RunPass(transfer, kManagedSwappedRead, instance, klass, scriptCache);
}

void RunManagedCommands(NativeStreamWriter& transfer, ScriptingObject* instance, ScriptingClass* klass, MonoScriptCache* scriptCache)
{
    RunPass(transfer, kManagedWrite, instance, klass, scriptCache);
}

// Script objects name their fields' owner by the managed class, for renamed-field look-ups.
void RunManagedCommands(CheckedReader& transfer, ScriptingObject* instance, ScriptingClass* klass, MonoScriptCache* scriptCache)
{
    // Uses the same null test as RunPass, so the type name is left alone when no field is going to
    // be read.
    if (instance != nullptr && klass != nullptr)
        transfer.OverrideTypeName(ScriptingClassGetName(klass));
    RunPass(transfer, kManagedCheckedRead, instance, klass, scriptCache);
}

// Managed fields get their offsets inside the managed instance.
void RunManagedCommands(TypeTreeBuilder& transfer, ScriptingObject* instance, ScriptingClass* klass, MonoScriptCache* scriptCache)
{
    // The instance and its size must be known before the run, since the nodes are created while
    // the commands execute.
    if (instance != nullptr && klass != nullptr)
        transfer.SetScriptingObject(instance, size_t(ScriptingClassGetInstanceSize(klass)));
    RunPass(transfer, kManagedTypeTree, instance, klass, scriptCache);
}

void RunManagedCommands(PPtrRemapper& transfer, ScriptingObject* instance, ScriptingClass* klass, MonoScriptCache* scriptCache)
{
    RunPass(transfer, kManagedRemap, instance, klass, scriptCache);
}

ScriptingObject* GetScriptingWrapperForInstanceID(InstanceID instanceID, uint32_t transferFlags)
{
    // ID 0 is the null reference and yields a null wrapper without any look-up.
    if (instanceID == 0)
        return nullptr;
    // Without flags the ID is turned into its wrapper directly. Any flag selects the other route,
    // which gets the engine object first, loading it if needed, and then finds or creates its
    // wrapper.
    if (transferFlags == 0)
        return InstanceIDToScriptingObject(instanceID);
    return GetOrCreateScriptingWrapper(Object::InstanceIDToObjectLoadingIfNeeded(instanceID, true));
}
