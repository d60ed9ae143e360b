/*
 * Creates, fills and invokes managed objects through Mono's embedding calls, reaching known fields
 * by byte offset instead of by name. Objects, strings and arrays are allocated in the root domain,
 * so InitializeScriptingRuntime has to succeed first. Method and constructor calls both go through
 * ScriptingMethodInvoke, which hands an escaping exception back as a value. The only state kept
 * here is a per-thread cache of list field offsets; object lifetime rests on GC handles that
 * callers hold.
 */
#include "Runtime/Mono/ScriptingObjects.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/UTF8.h"
#include "Runtime/Mono/MonoApi.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// The offset counts from the object's start, header included. Nothing checks for null or that T
// matches the field, so callers do both.
template<class T>
T* FieldAt(ScriptingObject* object, int offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}
}

ScriptingArray* PrepareScriptingListForResults(ScriptingObject* list, ScriptingClass* elementClass, int elementSize, int count,
                                               const char* caller)
{
    ScriptingClass* listClass = ScriptingObjectGetClass(list);
    // Layout and component queries fill the same few list classes many times a frame; looking the
    // fields up by name each time cost more than the search itself.
    struct ListFields
    {
        ScriptingClass* klass = nullptr;
        int items = 0, size = 0, version = 0;
    };
    // One entry per thread needs no lock. It holds only the last class, so alternating between two
    // list classes repeats the look-ups.
    thread_local ListFields cached;
    if (cached.klass != listClass)
    {
        ScriptingField* itemsField = GetListItemsField(listClass);
        ScriptingField* sizeField = ScriptingClassGetField(listClass, "_size");
        ScriptingField* versionField = ScriptingClassGetField(listClass, "_version");
        // Returning before the cache is written keeps the previous class's offsets valid.
        if (itemsField == nullptr || sizeField == nullptr || versionField == nullptr)
        {
            ErrorStringMsg("%s: the result list of class %s is not a System.Collections.Generic.List", caller,
                           ScriptingClassGetName(listClass));
            return nullptr;
        }
        cached = {listClass, ScriptingFieldGetOffset(itemsField), ScriptingFieldGetOffset(sizeField), ScriptingFieldGetOffset(versionField)};
    }
    // A reference to the list's own field, so assigning a new array below updates the list. With 4
    // slots, a count of 3 keeps the array and a count of 6 replaces it; old items are not copied
    // because the caller overwrites them.
    ScriptingArray*& items = *FieldAt<ScriptingArray*>(list, cached.items);
    if (ScriptingArrayLength(items) < count)
        items = ScriptingArrayNew(elementClass, elementSize, count);
    *FieldAt<int32_t>(list, cached.size) = count;
    // List enumerators compare this number, so a foreach already running over the list throws
    // instead of reading mixed results.
    ++*FieldAt<int32_t>(list, cached.version);
    return items;
}

ScriptingObject* ScriptingMethodInvoke(ScriptingMethod* method, ScriptingObject* object, void** arguments, ScriptingException** exception)
{
    // Always passed to the runtime, so an exception is caught even when the caller gave no place
    // for it.
    ScriptingException* thrown = nullptr;
    ScriptingObject* result = mono_runtime_invoke(method, object, arguments, &thrown);
    // Written on success too, which clears any old value. Null alone does not mean failure, since
    // a void method also returns null.
    if (exception != nullptr)
        *exception = thrown;
    return thrown != nullptr ? nullptr : result;
}

ScriptingObject* ScriptingInvokeMethodArgs(ScriptingMethod* method, ScriptingObject* object, void** arguments, ScriptingException** exception)
{
    return ScriptingMethodInvoke(method, object, arguments, exception);
}

ScriptingObject* ScriptingObjectNew(ScriptingClass* klass)
{
    return mono_object_new(ScriptingGetRootDomain(), klass);
}

void ScriptingObjectInvokeCtor(ScriptingObject* object, ScriptingException** exception)
{
    // Without the ignore-bases flag, a class lacking a parameterless constructor would run its
    // base's and be left partly initialised.
    ScriptingMethod* ctor = ScriptingClassFindMethodFiltered(mono_object_get_class(object), ".ctor", 0,
                                                             kScriptingMethodInstanceOnly | kScriptingMethodIgnoreBases);
    if (ctor == nullptr)
    {
        if (exception != nullptr)
            *exception = nullptr;
        return;
    }
    ScriptingMethodInvoke(ctor, object, nullptr, exception);
}

ScriptingClass* ScriptingObjectGetClass(ScriptingObject* object)
{
    return mono_object_get_class(object);
}

int32_t ScriptingObjectGetInstanceID(ScriptingObject* wrapper)
{
    return wrapper != nullptr ? *FieldAt<int32_t>(wrapper, kScriptingWrapperInstanceIDOffset) : 0;
}

void ScriptingObjectSetInstanceID(ScriptingObject* wrapper, int32_t instanceID)
{
    *FieldAt<int32_t>(wrapper, kScriptingWrapperInstanceIDOffset) = instanceID;
}

void* ScriptingObjectGetCachedPtr(ScriptingObject* wrapper)
{
    return wrapper != nullptr ? *FieldAt<void*>(wrapper, kScriptingWrapperCachedPtrOffset) : nullptr;
}

void ScriptingObjectSetCachedPtr(ScriptingObject* wrapper, void* cachedPtr)
{
    *FieldAt<void*>(wrapper, kScriptingWrapperCachedPtrOffset) = cachedPtr;
}

ScriptingString* ScriptingStringNew(const char* text)
{
    return mono_string_new(ScriptingGetRootDomain(), text);
}

ScriptingString* ScriptingStringNewLength(const char* text, int byteCount)
{
    // The length is in bytes, not characters, and must not be negative: the cast would turn -1
    // into 4294967295.
    return mono_string_new_len(ScriptingGetRootDomain(), text, static_cast<unsigned int>(byteCount));
}

std::string ScriptingStringToStdString(ScriptingString* string)
{
    std::string out;
    if (string == nullptr)
        return out;
    const int length = mono_string_length(string);
    // The converter gets no capacity, so the buffer must cover the worst case first. A UTF-16 unit
    // needs at most 3 UTF-8 bytes; "é€" reserves 8, uses 5 and is trimmed to 5.
    out.resize(static_cast<size_t>(length) * 4);
    int byteCount = 0;
    UTF16ToUTF8(mono_string_chars(string), length, out.data(), byteCount);
    out.resize(static_cast<size_t>(byteCount));
    return out;
}

ScriptingArray* ScriptingArrayNew(ScriptingClass* elementClass, int, int length)
{
    return mono_array_new(ScriptingGetRootDomain(), elementClass, static_cast<uintptr_t>(length));
}

int ScriptingArrayLength(ScriptingArray* array)
{
    return array != nullptr ? static_cast<int>(mono_array_length(array)) : 0;
}

ScriptingArray* ScriptingArrayFromObjects(ScriptingObject* const* objects, int count, ScriptingClass* klass)
{
    // klass is the element class and must be a reference type, as the slots are filled as
    // references without a type check.
    ScriptingArray* array = ScriptingArrayNew(klass, kScriptingReferenceSize, count);
    if (array == nullptr)
        return nullptr;
    for (int i = 0; i < count; ++i)
        ScriptingArraySetRef(array, i, objects[i]);
    return array;
}

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObject* object)
{
    // The 1 asks for a pinned handle.
    return mono_gchandle_new(object, 1);
}

ScriptingObject* ScriptingGCHandleGetTarget(ScriptingGCHandle handle)
{
    return handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
}

void ScriptingGCHandleFree(ScriptingGCHandle handle)
{
    if (handle != 0)
        mono_gchandle_free(handle);
}

void ScriptingCollectGarbage()
{
    mono_gc_collect(mono_gc_max_generation());
}

ScriptingObject* GetCachedScriptingObject(ScriptingGCHandle* slot, ScriptingClass* klass)
{
    if (slot == nullptr)
        return nullptr;
    if (*slot != 0)
    {
        if (ScriptingObject* target = mono_gchandle_get_target(*slot))
            return target;
        // Zeroing the slot after the free matters if the allocation below fails: the next call
        // then retries instead of using a freed handle.
        mono_gchandle_free(*slot);
        *slot = 0;
    }
    // No constructor runs. The object keeps the slot's address, so the record must not move while
    // the object is in use.
    ScriptingObject* object = ScriptingObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    *slot = ScriptingGCHandleNew(object);
    *FieldAt<void*>(object, kScriptingObjectHeaderSize) = slot;
    return object;
}
