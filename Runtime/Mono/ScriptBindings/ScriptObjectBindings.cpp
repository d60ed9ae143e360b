/*
 * Connects managed script objects to the engine's delayed calls, coroutines and scriptable object
 * creation. A call first turns its managed receiver into the engine object behind it, then
 * forwards to that object. The helpers at the top differ in strictness: one trusts the managed
 * type, the other also checks the engine class before coroutine work. A managed coroutine holds a
 * pointer to its engine record, which the stop call reads and the release call clears before
 * giving the record up.
 */
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

#include <cstring>
#include <string>

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptObjectUtility.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjects.h"

namespace
{
// The receiver; a null or destroyed one raises the null reference of a wrapper.
Object& ToEngineObject(ScriptingObject* self)
{
    // The stored pointer has no type, so the cast below is right only if the wrapper was bound to
    // an Object pointer.
    void* native = ScriptingObjectGetCachedPtr(self);
    if (native == nullptr)
        RaiseNullReferenceForWrapper();
    return *static_cast<Object*>(native);
}

// The managed type of the receiver vouches for its class.
MonoBehaviour& ToBehaviour(ScriptingObject* self)
{
    return static_cast<MonoBehaviour&>(ToEngineObject(self));
}

// Coroutines belong to script objects only; here the engine object's class is checked too.
MonoBehaviour& ToScriptObject(ScriptingObject* self, const char* refusal)
{
    // A missing engine object has already raised the null reference here. An object with instance
    // ID 0, or of another class, gets the argument exception with the caller's text instead. That
    // text is passed through "%s", so a percent sign in it is not taken as a format.
    Object& object = ToEngineObject(self);
    if (object.GetInstanceID() == 0 || !object.IsDerivedFrom(MonoBehaviour::kClassID))
        RaiseArgumentException("%s", refusal);
    return static_cast<MonoBehaviour&>(object);
}

const char* const kStartRefusal = "Coroutines can only be started from a MonoBehaviour";
const char* const kStopRefusal = "Coroutines can only be stopped on a MonoBehaviour";

// Reads the engine pointer from the first field after the object header, so the managed Coroutine
// class must keep it there. Null comes back both for a null object and for one whose field was
// cleared; the callers decide whether that is an error.
Coroutine* NativeCoroutine(ScriptingObject* coroutine)
{
    Coroutine* native = nullptr;
    if (coroutine != nullptr)
        native = *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(coroutine) + kScriptingObjectHeaderSize);
    return native;
}

void MonoBehaviour_Invoke(ScriptingObject* self, ScriptingString* methodName, float time)
{
    // The name is handed on as the managed string, without a check for null at this point.
    ToBehaviour(self).InvokeDelayed(methodName, time, 0.0f);
}

ScriptingObject* MonoBehaviour_StartCoroutine_Auto(ScriptingObject* self, ScriptingObject* routine)
{
    // The routine is checked before the receiver, so when both are bad the routine's error is the
    // one raised.
    ThrowIfNullPointer(routine);
    return ToScriptObject(self, kStartRefusal).StartCoroutineFromEnumeratorManaged(routine);
}

ScriptingObject* MonoBehaviour_StartCoroutine(ScriptingObject* self, ScriptingString* methodName, ScriptingObject* value)
{
    // Checked before the conversion below, which needs a real string. The converted name is a
    // local copy, so the pointer passed on is valid only during that call.
    ThrowIfNullHandle(methodName);
    MonoBehaviour& behaviour = ToScriptObject(self, kStartRefusal);
    const std::string name = ScriptingStringToStdString(methodName);
    return behaviour.StartCoroutineByNameManaged(name.c_str(), value);
}

void MonoBehaviour_StopCoroutine(ScriptingObject* self, ScriptingString* methodName)
{
    // Uses the helper without the class check, so unlike the other stop calls it has no refusal
    // message for a receiver of the wrong engine class.
    MonoBehaviour& behaviour = ToBehaviour(self);
    const std::string name = ScriptingStringToStdString(methodName);
    behaviour.StopCoroutineByName(name.c_str());
}

void MonoBehaviour_StopCoroutineViaEnumerator_Auto(ScriptingObject* self, ScriptingObject* routine)
{
    ThrowIfNullPointer(routine);
    ToScriptObject(self, kStopRefusal).StopCoroutineByEnumerator(routine);
}

void MonoBehaviour_StopCoroutine_Auto(ScriptingObject* self, ScriptingObject* routine)
{
    // A null wrapper and one already released both yield a null record and are refused here,
    // before the receiver is looked at.
    Coroutine* coroutine = ThrowIfNullHandle(NativeCoroutine(routine));
    ToScriptObject(self, kStopRefusal).StopCoroutine(coroutine);
}

// Runs in the managed object's finalizer: it never raises. The object forgets the record, which
// may be freed now: a later use of the object sees no coroutine instead of freed memory.
void Coroutine_ReleaseCoroutine(ScriptingObject* self)
{
    Coroutine* coroutine = NativeCoroutine(self);
    if (coroutine == nullptr)
        return;
    // Clearing comes before the release, so a second call on the same object finds null above and
    // returns without releasing twice.
    memset(reinterpret_cast<char*>(self) + kScriptingObjectHeaderSize, 0, sizeof(Coroutine*));
    Coroutine::ReleaseFromManaged(coroutine);
}

void ScriptableObject_Internal_CreateScriptableObject(ScriptingObject* self)
{
    CreateScriptableObjectForWrapper(self);
}

ScriptingObject* ScriptableObject_CreateInstance(ScriptingString* className)
{
    // The copy must outlive the creation call, which is given a pointer into it.
    const std::string name = ScriptingStringToStdString(className);
    return CreateScriptableObjectFromName(name.c_str());
}

ScriptingObject* ScriptableObject_CreateInstanceFromType(ScriptingObject* type)
{
    return CreateScriptableObjectFromType(type);
}
} // namespace

// ZolvaEngine.MonoBehaviour's coroutines and Invoke, ZolvaEngine.Coroutine and
// ZolvaEngine.ScriptableObject.
void AppendScriptObjectBindings(InternalCallBindingList& bindings)
{
    // Overloads with different parameters have separate managed names, such as StartCoroutine and
    // StartCoroutine_Auto, because a binding's name carries no parameter list.
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Coroutine::ReleaseCoroutine", ScriptingInternalCallEntry<&Coroutine_ReleaseCoroutine>()},
                                        {"ZolvaEngine.MonoBehaviour::Invoke", ScriptingInternalCallEntry<&MonoBehaviour_Invoke>()},
                                        {"ZolvaEngine.MonoBehaviour::StartCoroutine", ScriptingInternalCallEntry<&MonoBehaviour_StartCoroutine>()},
                                        {"ZolvaEngine.MonoBehaviour::StartCoroutine_Auto", ScriptingInternalCallEntry<&MonoBehaviour_StartCoroutine_Auto>()},
                                        {"ZolvaEngine.MonoBehaviour::StopCoroutine", ScriptingInternalCallEntry<&MonoBehaviour_StopCoroutine>()},
                                        {"ZolvaEngine.MonoBehaviour::StopCoroutine_Auto", ScriptingInternalCallEntry<&MonoBehaviour_StopCoroutine_Auto>()},
                                        {"ZolvaEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto", ScriptingInternalCallEntry<&MonoBehaviour_StopCoroutineViaEnumerator_Auto>()},
                                        {"ZolvaEngine.ScriptableObject::CreateInstance", ScriptingInternalCallEntry<&ScriptableObject_CreateInstance>()},
                                        {"ZolvaEngine.ScriptableObject::CreateInstanceFromType", ScriptingInternalCallEntry<&ScriptableObject_CreateInstanceFromType>()},
                                        {"ZolvaEngine.ScriptableObject::Internal_CreateScriptableObject", ScriptingInternalCallEntry<&ScriptableObject_Internal_CreateScriptableObject>()},
                                    });
}
