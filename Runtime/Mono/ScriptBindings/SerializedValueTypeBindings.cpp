/*
 * Creates and frees the engine values owned by managed curves, offsets and styles. Init allocates
 * a value and stores its address in the object's first field; Cleanup takes the address out,
 * clears the field and queues the deletion for the main thread. The shared templates do this for a
 * given value type, and the curve has its own Init because it also takes keys.
 */
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/DeferredNativeRelease.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

#include <algorithm>

#include "Runtime/CoreServices/Math/AnimationCurve.h"
#include "Runtime/Mono/Serialization/GUIStyle.h"

// ZolvaEngine.AnimationCurve, RectOffset and GUIStyle keep an engine value behind their first field:
// made by Init from the constructor, freed by Cleanup from the finalizer. Script fields of these
// types are serialized through that value.
namespace
{
// Returns a reference to the pointer itself, so the same helper serves for reading, setting and
// clearing the field.
template<class Value>
Value*& EngineValueSlot(ScriptingObject* self)
{
    return *reinterpret_cast<Value**>(reinterpret_cast<uint8_t*>(self) + kScriptingObjectHeaderSize);
}

// Gives the release queue a plain function over void*, while the template argument restores the
// type that delete needs to run the right destructor.
template<class Value>
void DeleteValue(void* value)
{
    delete static_cast<Value*>(value);
}

// Runs from the finalizer: the field is cleared at once and the value freed on the main thread.
template<class Value>
void CleanupValue(ScriptingObject* self)
{
    // A null object is ignored here, whereas Init raises an exception for it.
    if (self == nullptr)
        return;
    // The pointer must be read before the field is cleared. A second Cleanup then finds null and
    // queues nothing.
    Value* value = EngineValueSlot<Value>(self);
    EngineValueSlot<Value>(self) = nullptr;
    if (value != nullptr)
        ReleaseOnMainThread(&DeleteValue<Value>, value);
}

template<class Value>
void InitValue(ScriptingObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceForWrapper();
    // Overwrites the field without freeing an earlier value, so it is meant for a newly
    // constructed object.
    EngineValueSlot<Value>(self) = new Value();
}

static_assert(sizeof(Keyframe) == 16, "a managed Keyframe is the engine keyframe");

// Both wrap modes clamp; given keys are copied and sorted by time.
void AnimationCurve_Init(ScriptingObject* self, ScriptingArray* keys)
{
    // Checked before the allocation, so raising the exception leaves no curve behind.
    if (self == nullptr)
        RaiseNullReferenceForWrapper();
    AnimationCurve* curve = new AnimationCurve();
    if (keys != nullptr)
    {
        const int count = ScriptingArrayLength(keys);
        AnimationCurve::KeyArray& stored = curve->GetKeys();
        stored.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            stored[size_t(i)] = *static_cast<const Keyframe*>(ScriptingArrayElementAddress(keys, i, int(sizeof(Keyframe))));
        // The stable sort keeps keys of equal time in the order given: times 1, 0, 0 end up as the
        // second, third and first key.
        std::stable_sort(stored.begin(), stored.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        // The keys were written directly through the reference, so the curve has to be told that
        // anything it cached is out of date.
        curve->InvalidateCache();
    }
    EngineValueSlot<AnimationCurve>(self) = curve;
}

void AnimationCurve_Cleanup(ScriptingObject* self)
{
    CleanupValue<AnimationCurve>(self);
}

void RectOffset_Init(ScriptingObject* self)
{
    InitValue<RectOffset>(self);
}

void RectOffset_Cleanup(ScriptingObject* self)
{
    CleanupValue<RectOffset>(self);
}

void GUIStyle_Init(ScriptingObject* self)
{
    InitValue<GUIStyle>(self);
}

void GUIStyle_Cleanup(ScriptingObject* self)
{
    CleanupValue<GUIStyle>(self);
}
}

void AppendSerializedValueTypeBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.AnimationCurve::Init", ScriptingInternalCallEntry<&AnimationCurve_Init>()},
                                        {"ZolvaEngine.AnimationCurve::Cleanup", ScriptingInternalCallEntry<&AnimationCurve_Cleanup>()},
                                        {"ZolvaEngine.RectOffset::Init", ScriptingInternalCallEntry<&RectOffset_Init>()},
                                        {"ZolvaEngine.RectOffset::Cleanup", ScriptingInternalCallEntry<&RectOffset_Cleanup>()},
                                        {"ZolvaEngine.GUIStyle::Init", ScriptingInternalCallEntry<&GUIStyle_Init>()},
                                        {"ZolvaEngine.GUIStyle::Cleanup", ScriptingInternalCallEntry<&GUIStyle_Cleanup>()},
                                    });
}
