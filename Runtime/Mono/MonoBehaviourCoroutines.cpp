// The script component's calls of methods chosen at run time: by name, with one argument, delayed
// (Invoke), and as coroutines.
#include <cmath>
#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"

namespace
{
enum
{
    // Fixed-step and after-update passes.
    kInvokeMode = kRunFixedFrameRate | kRunDynamicFrameRate
};

// Exclusive lower bound for a repeating Invoke: a rate of exactly this value is refused, while 0
// is accepted separately and means a single call.
const float kMinimumRepeatRate = 0.00001f;

// A range test on the kind constants, so it holds only while the constants from Boolean through R8
// stay contiguous. Strings, objects, structs and classes have their own branches in
// CallMethodWithArgument.
bool IsPrimitiveKind(int kind)
{
    return kind >= kScriptingTypeBoolean && kind <= kScriptingTypeR8;
}

// Points into the managed object instead of copying the value out, so the address is usable only
// as long as the boxed object itself.
void* BoxedValue(ScriptingObject* boxed)
{
    return reinterpret_cast<char*>(boxed) + kScriptingBoxedValueOffset;
}

// Nothing checks T against the boxed type. Callers compare the argument's kind first; reading a
// boxed double as float, for example, would take half of its bytes.
template<class T>
T Unboxed(ScriptingObject* boxed)
{
    return *static_cast<T*>(BoxedValue(boxed));
}

// Counterpart of the allocation in InvokeDelayed: the delayed call carries the name as void*, so
// the cast back is what lets the string's destructor run, and the label must match the one it was
// allocated with.
void FreeMethodName(void* name)
{
    ZOLVA_DELETE(static_cast<std::string*>(name), kMemMono);
}

// A behaviour without a game object counts as inactive, so scriptable objects are turned away by
// both start functions that ask this.
bool IsGameObjectActive(const MonoBehaviour& behaviour)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}
}

void MonoBehaviour::Deactivate(int mode)
{
    StopAllCoroutines();
    Behaviour::Deactivate(mode);
}

// A destroyed behaviour's coroutines may still be held by queued continuations, which release them
// later: they must not point back into the freed behaviour.
void MonoBehaviour::DetachCoroutines()
{
    // Unlink takes the front record off the list, so reading the head again on each pass visits
    // every record and ends with an empty list.
    while (!m_Coroutines.IsEmptyHead())
    {
        auto* coroutine = static_cast<Coroutine*>(m_Coroutines.next);
        coroutine->Unlink();
        coroutine->m_Behaviour = nullptr;
    }
}

// Each typed branch below adds the argument only if it can be passed as it is or converted here;
// the argument count afterwards tells whether one did. A null result is ambiguous: the method may
// have returned null, thrown, or not been called. Only exceptionOut singles out the throw.
ScriptingObject* MonoBehaviour::CallMethodWithArgument(ScriptingMethod* method, ScriptingObject* argument, ScriptingException** exceptionOut)
{
    *exceptionOut = nullptr;
    const int parameterCount = ScriptingMethodGetParamCount(method);
    ScriptingInvocation invocation(method);
    invocation.object = GetInstance();
    invocation.logException = false;
    // A given argument is silently dropped when the method takes none.
    if (parameterCount == 0)
        return invocation.Invoke(exceptionOut);

    // A null argument is treated as no argument, so a method with one parameter is refused too,
    // even if the parameter could hold null. The log then says "with no parameters but the
    // function requires 1."
    if (argument == nullptr || parameterCount > 1)
    {
        const char* name = ScriptingMethodGetName(method);
        std::string message = "Failed to call function " + std::string(name) + " of class " + GetScriptClassName() + "\n";
        message += argument == nullptr ? "Calling function " + std::string(name) + " with no parameters but the function requires "
                                       : "Calling function " + std::string(name) + " with 1 parameter but the function requires ";
        message += std::to_string(parameterCount) + ".";
        ErrorStringObject(message.c_str(), GetInstanceID());
        return nullptr;
    }

    ScriptingType* parameterType = ScriptingMethodGetParamType(method, 0);
    ScriptingClass* parameterClass = ScriptingClassFromType(parameterType);
    const int kind = ScriptingTypeGetKind(parameterType);
    ScriptingClass* argumentClass = ScriptingObjectGetClass(argument);
    const int argumentKind = ScriptingTypeGetKind(ScriptingClassGetType(argumentClass));
    // Outlives the call: a converted double is passed by address.
    double converted = 0.0;
    // Conversions cover int, float and double, and truncate toward zero: a boxed float 2.9 reaches
    // an int parameter as 2, and -2.9 as -2. Another mismatch, such as a boxed bool for an int,
    // adds nothing and falls through to InvokeMember.
    if (IsPrimitiveKind(kind))
    {
        if (argumentKind == kind)
            invocation.arguments.AddStruct(BoxedValue(argument));
        else if (kind == kScriptingTypeI4 && argumentKind == kScriptingTypeR4)
            invocation.arguments.AddInt(int32_t(std::trunc(Unboxed<float>(argument))));
        else if (kind == kScriptingTypeI4 && argumentKind == kScriptingTypeR8)
            invocation.arguments.AddInt(int32_t(std::trunc(Unboxed<double>(argument))));
        else if (kind == kScriptingTypeR4 && argumentKind == kScriptingTypeI4)
            invocation.arguments.AddFloat(float(Unboxed<int32_t>(argument)));
        else if (kind == kScriptingTypeR4 && argumentKind == kScriptingTypeR8)
            invocation.arguments.AddFloat(float(Unboxed<double>(argument)));
        else if (kind == kScriptingTypeR8 && (argumentKind == kScriptingTypeI4 || argumentKind == kScriptingTypeR4))
        {
            converted = argumentKind == kScriptingTypeI4 ? double(Unboxed<int32_t>(argument)) : double(Unboxed<float>(argument));
            invocation.arguments.AddStruct(&converted);
        }
    }
    else if (kind == kScriptingTypeString)
    {
        if (argumentKind == kScriptingTypeString)
            invocation.arguments.AddObject(argument);
    }
    else if (kind == kScriptingTypeObject)
        invocation.arguments.AddObject(argument);
    else if (kind == kScriptingTypeValueType)
    {
        // Needs the identical class because the callee reads the raw bytes with its own struct's
        // layout.
        if (argumentClass == parameterClass)
            invocation.arguments.AddStruct(BoxedValue(argument));
    }
    else if (kind == kScriptingTypeClass)
    {
        if (parameterClass != nullptr && ScriptingClassIsSubclassOf(argumentClass, parameterClass))
            invocation.arguments.AddObject(argument);
    }

    // A count of 0 here means that no branch accepted the argument.
    if (invocation.arguments.Count() == 1)
        return invocation.Invoke(exceptionOut);

    // The managed layer converts what the engine does not.
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // Without the managed helper the method is not called, and the caller sees null with no
    // exception.
    if (common == nullptr || common->invokeMember == nullptr)
        return nullptr;
    ScriptingInvocation invokeMember(common->invokeMember);
    invokeMember.logException = false;
    invokeMember.arguments.AddObject(GetInstance());
    invokeMember.arguments.AddCString(ScriptingMethodGetName(method));
    invokeMember.arguments.AddObject(argument);
    return invokeMember.Invoke(exceptionOut);
}

// Null covers several outcomes: the method threw, returned something that starts no coroutine, or
// its coroutine already finished in the first step.
Coroutine* MonoBehaviour::CallMethodAndStartCoroutine(ScriptingMethod* method, ScriptingObject* argument)
{
    ScriptingException* exception = nullptr;
    ScriptingObject* result = CallMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, GetInstanceID(), "");
        return nullptr;
    }
    return result != nullptr ? StartCoroutineIfEnumerator(method, result) : nullptr;
}

// True means that the method was found, not that it succeeded: an exception is logged by
// CallMethodNoArgs and its result is ignored here. An overload that takes parameters is not
// matched.
bool MonoBehaviour::CallMethodByName(const char* name)
{
    ScriptingClass* klass = GetClass();
    ScriptingMethod* method = klass != nullptr ? ScriptingClassFindMethodInHierarchy(klass, name, kScriptingMethodNoParameters) : nullptr;
    if (method == nullptr)
        return false;
    CallMethodNoArgs(method);
    return true;
}

// The rate test is written as a negated acceptance, so NaN is refused as well. A rate of 0 calls
// once and 0.5 repeats every half second, while 0.000005 or -1 raises.
void MonoBehaviour::InvokeDelayed(ScriptingString* methodName, float delay, float repeatRate)
{
    // Checked before the name is copied, so that the raise leaves nothing allocated behind.
    if (!(repeatRate > kMinimumRepeatRate || repeatRate == 0.0f))
        RaiseZolvaException("Invoke repeat rate has to be larger than 0.00001F)");
    DelayedCallManager* calls = GetDelayedCallManager();
    if (calls == nullptr)
        return;
    // The pending call needs a name that outlasts this internal call, hence a native copy, which
    // is handed over together with the function that frees it. Returning earlier without a manager
    // leaves nothing to free.
    auto* name = ZOLVA_NEW(std::string, kMemMono)(ScriptingStringToStdString(methodName));
    calls->CallDelayed(&MonoBehaviour::InvokeDelayedCallback, GetInstanceID(), name, &FreeMethodName, kInvokeMode, delay, repeatRate);
}

void MonoBehaviour::InvokeDelayedCallback(Object* object, void* methodName)
{
    auto* behaviour = static_cast<MonoBehaviour*>(object);
    // The instance may have gone between scheduling and this call, in which case the call does
    // nothing. The name still belongs to the delayed call and is not freed here.
    if (behaviour->GetInstance() != nullptr)
        behaviour->CallMethodByName(static_cast<std::string*>(methodName)->c_str());
}

// Runs the first step before returning, so script code executes inside the start call. Activity of
// the game object is not checked here; the start functions do that before they get this far.
Coroutine* MonoBehaviour::CreateCoroutine(ScriptingObject* enumerator, ScriptingMethod* method)
{
    Coroutine::ProcessPendingManagedReleases();
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    ScriptingMethod* moveNext = nullptr;
    ScriptingMethod* current = nullptr;
    if (common != nullptr && common->enumeratorMoveNext != nullptr && common->enumeratorGetCurrent != nullptr)
    {
        // Resolves the interface methods to the enumerator's own implementations once; the record
        // keeps them for its later steps.
        moveNext = ScriptingObjectGetVirtualMethod(enumerator, common->enumeratorMoveNext);
        current = ScriptingObjectGetVirtualMethod(enumerator, common->enumeratorGetCurrent);
    }
    if (moveNext == nullptr || current == nullptr)
    {
        if (method != nullptr)
            LogMessageFormat(kLogModeLog, GetInstanceID(), __LINE__, "Coroutine '%s' couldn't be started!", ScriptingMethodGetName(method));
        else
            LogMessage("Coroutine couldn't be started!", 0, "", __LINE__, kLogModeLog, GetInstanceID());
        return nullptr;
    }

    Coroutine* coroutine = ZOLVA_NEW(Coroutine, kMemMono)();
    coroutine->m_Enumerator = enumerator;
    // The record lives in native memory, where a plain pointer does not keep a managed object
    // alive; the handle does. The raw pointer beside it serves identity comparisons.
    coroutine->m_EnumeratorHandle = ScriptingGCHandleNew(enumerator);
    coroutine->m_Method = method;
    coroutine->m_MoveNext = moveNext;
    coroutine->m_Current = current;
    coroutine->m_Behaviour = this;
    // Inserting before the list head appends at the tail, which keeps start order. It has to
    // precede Run, so that a stop requested from within the first step finds the coroutine.
    coroutine->InsertBefore(m_Coroutines);

    Coroutine::Run(coroutine);
    // Read before Release, which may free the record. One reference is this function's own: a
    // count of 2 leaves one holder and a valid pointer, while a count of 1 means that nothing
    // waits to continue the coroutine, so null is returned.
    const int32_t count = coroutine->m_RefCount;
    Coroutine::Release(coroutine);
    return count >= 2 ? coroutine : nullptr;
}

ScriptingObject* MonoBehaviour::StartCoroutineFromEnumeratorManaged(ScriptingObject* enumerator)
{
    if (!IsGameObjectActive(*this))
    {
        ErrorStringObjectMsg(GetInstanceID(), "Coroutine couldn't be started because the the game object '%s' is inactive!", GetName());
        return nullptr;
    }
    return WrapCoroutine(CreateCoroutine(enumerator, nullptr));
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* methodName, ScriptingObject* argument)
{
    // Tested before the method is called, so on an inactive game object none of the method's code
    // runs.
    if (!IsGameObjectActive(*this))
    {
        ErrorStringObjectMsg(GetInstanceID(), "Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", methodName, GetName());
        return nullptr;
    }
    ScriptingMethod* method = FindMethod(methodName);
    if (method == nullptr)
    {
        ErrorStringObjectMsg(GetInstanceID(), "Coroutine '%s' couldn't be started!", methodName);
        return nullptr;
    }
    return CallMethodAndStartCoroutine(method, argument);
}

ScriptingObject* MonoBehaviour::StartCoroutineByNameManaged(const char* methodName, ScriptingObject* argument)
{
    return WrapCoroutine(StartCoroutineByName(methodName, argument));
}

Coroutine* MonoBehaviour::StartCoroutineIfEnumerator(ScriptingMethod* method, ScriptingObject* returned)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (returned == nullptr || common == nullptr || common->iEnumerator == nullptr)
        return nullptr;
    // Compares the declared return type, not the class of the returned object. A method declared
    // to return object or IEnumerator<int> starts nothing, even when it hands back an enumerator,
    // and the result is dropped silently.
    if (ScriptingClassFromType(ScriptingMethodGetReturnType(method)) != common->iEnumerator)
        return nullptr;
    return CreateCoroutine(returned, method);
}

// Works in two passes: queued continuations with a matching method are cancelled first, then the
// list is searched for a match that is still there.
void MonoBehaviour::StopCoroutineByName(const char* methodName)
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &Coroutine::IsCoroutineOfMethodNamed, const_cast<char*>(methodName));
    for (CoroutineListLink* link = m_Coroutines.next; link != &m_Coroutines; link = link->next)
    {
        auto* coroutine = static_cast<Coroutine*>(link);
        if (Coroutine::IsCoroutineOfMethodNamed(coroutine, const_cast<char*>(methodName)))
        {
            coroutine->Stop();
            // Stop takes the record off the list and may free it, so the walk cannot go on from
            // this link.
            return;
        }
    }
}

// Matches by object identity. Two calls of the same iterator method give two enumerators, and
// stopping one leaves the other running.
void MonoBehaviour::StopCoroutineByEnumerator(ScriptingObject* enumerator)
{
    if (enumerator == nullptr)
        return;
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &Coroutine::IsCoroutineOfEnumerator, enumerator);
    for (CoroutineListLink* link = m_Coroutines.next; link != &m_Coroutines; link = link->next)
    {
        auto* coroutine = static_cast<Coroutine*>(link);
        if (coroutine->m_Enumerator == enumerator)
        {
            coroutine->Stop();
            return;
        }
    }
}

void MonoBehaviour::StopCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    // The managed object the coroutine came from keeps the record allocated through the cancel.
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &Coroutine::IsSameCoroutine, coroutine);
    coroutine->Stop();
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.IsEmptyHead())
        return;
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallDelayed2(GetInstanceID(), &Coroutine::ContinueCoroutine, &Coroutine::ContinueCoroutine);
    // Starts from the head each time because the stopped record may be gone. The loop ends only
    // because Stop unlinks the record.
    while (!m_Coroutines.IsEmptyHead())
        static_cast<Coroutine*>(m_Coroutines.next)->Stop();
}
