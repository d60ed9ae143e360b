/*
 * Builds the arguments of a managed call, runs it and turns an escaping exception into a null
 * result. The typed add operations each leave a pointer and a kind at the same index, and Invoke
 * hands the pointer array to the runtime. Both versions of Invoke end in FinishCall, which stores,
 * returns and logs the exception. InvokeChecked is the variant that first tests for a missing
 * method or a wrong argument count.
 */
#include "Runtime/Mono/ScriptingInvocation.h"

#include <cstring>

#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/Object.h"

// Zeroing the arrays makes entries beyond Count read as null, not as addresses left from an
// earlier call.
void ScriptingArguments::Clear()
{
    memset(m_Values, 0, sizeof(m_Values));
    memset(m_Arguments, 0, sizeof(m_Arguments));
    memset(m_Kinds, 0, sizeof(m_Kinds));
    m_Count = 0;
}

// The value goes into the slot with the argument's own index: with m_Count at 2, m_Values[2] is
// filled and m_Arguments[2] points to it. m_Count moves on only in AddPointer, so both steps see
// the same index.
void ScriptingArguments::AddValue(ValueSlot value, ScriptingArgumentKind kind)
{
    m_Values[m_Count] = value;
    AddPointer(&m_Values[m_Count], kind);
}

void ScriptingArguments::AddPointer(void* pointer, ScriptingArgumentKind kind)
{
    m_Arguments[m_Count] = pointer;
    m_Kinds[m_Count] = kind;
    ++m_Count;
}

void ScriptingArguments::AddBoolean(bool value)
{
    ValueSlot slot;
    slot.intValue = value ? 1 : 0;
    AddValue(slot, kScriptingArgumentBoolean);
}

void ScriptingArguments::AddInt(int32_t value)
{
    ValueSlot slot;
    slot.intValue = value;
    AddValue(slot, kScriptingArgumentInt);
}

void ScriptingArguments::AddFloat(float value)
{
    ValueSlot slot;
    slot.floatValue = value;
    AddValue(slot, kScriptingArgumentFloat);
}

void ScriptingArguments::AddCString(const char* text)
{
    AddPointer(ScriptingStringNew(text), kScriptingArgumentString);
}

void ScriptingArguments::AddString(const std::string& text)
{
    AddPointer(ScriptingStringNewLength(text.data(), int(text.size())), kScriptingArgumentString);
}

void ScriptingArguments::AddObject(ScriptingObject* object)
{
    AddPointer(object, kScriptingArgumentObject);
}

void ScriptingArguments::AddStruct(void* address)
{
    AddPointer(address, kScriptingArgumentStruct);
}

void ScriptingArguments::AddArray(ScriptingArray* array)
{
    AddPointer(array, kScriptingArgumentArray);
}

// A null target leaves method null too, as there is no class to search. The count -1 accepts any
// number of parameters, so with overloads the first match is taken.
ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(ScriptingObject* target, const char* methodName) : object(target)
{
    if (target != nullptr)
        method = ScriptingClassFindMethod(ScriptingObjectGetClass(target), methodName, -1);
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
    : method(FindScriptingMethod(assembly, nameSpace, className, methodName))
{
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(ScriptingClass* klass, const char* methodName)
    : method(klass != nullptr ? ScriptingClassFindMethod(klass, methodName, -1) : nullptr)
{
}

// The early return leaves the exception member as it was, so the outcome of one particular call is
// read from exceptionOut.
ScriptingObject* ScriptingInvocationNoArgs::FinishCall(ScriptingObject* result, ScriptingException* thrown, ScriptingException** exceptionOut)
{
    if (thrown == nullptr)
        return result;
    exception = thrown;
    if (exceptionOut != nullptr)
        *exceptionOut = thrown;
    if (logException)
        LogManagedException(thrown, logInstanceID, "");
    return nullptr;
}

ScriptingObject* ScriptingInvocationNoArgs::Invoke(ScriptingException** exceptionOut)
{
    // Reset up front because FinishCall writes the slot only after a throw; the caller may pass an
    // uninitialized variable.
    if (exceptionOut != nullptr)
        *exceptionOut = nullptr;
    void* noArguments[ScriptingArguments::kMaxArguments] = {};
    ScriptingException* thrown = nullptr;
    ScriptingObject* result = ScriptingMethodInvoke(method, object, noArguments, &thrown);
    return FinishCall(result, thrown, exceptionOut);
}

// Ignoring concerns the caller only: FinishCall still logs the exception and keeps it in the
// member.
ScriptingObject* ScriptingInvocationNoArgs::InvokeIgnoringException()
{
    ScriptingException* ignored = nullptr;
    return Invoke(&ignored);
}

// The array carries no length, so the arguments must already match the method; Check tests this.
ScriptingObject* ScriptingInvocation::Invoke(ScriptingException** exceptionOut)
{
    if (exceptionOut != nullptr)
        *exceptionOut = nullptr;
    ScriptingException* thrown = nullptr;
    ScriptingObject* result = ScriptingInvokeMethodArgs(method, object, arguments.InArgs(), &thrown);
    return FinishCall(result, thrown, exceptionOut);
}

// The null test comes first because the count is read from the method's signature.
bool ScriptingInvocation::Check() const
{
    return method != nullptr && arguments.Count() == ScriptingMethodGetParamCount(method);
}

ScriptingObject* ScriptingInvocation::InvokeChecked()
{
    if (!Check())
        return nullptr;
    return InvokeIgnoringException();
}

// Only lowers the count: three arguments for one parameter become one, while one argument for
// three parameters stays one and Check still fails.
void ScriptingInvocation::AdjustArgumentCountToMethod()
{
    const int parameterCount = ScriptingMethodGetParamCount(method);
    if (arguments.Count() > parameterCount)
        arguments.SetCount(parameterCount);
}

bool InvokeReturningBool(ScriptingInvocationNoArgs& invocation)
{
    ScriptingException* exception = nullptr;
    ScriptingObject* result = invocation.Invoke(&exception);
    if (exception != nullptr || result == nullptr)
        return false;
    // The bool is the single byte behind the object header. The return type is not checked, so the
    // method must return bool.
    return *reinterpret_cast<uint8_t*>(reinterpret_cast<char*>(result) + kScriptingBoxedValueOffset) != 0;
}

ScriptingObject* InvokeWithObjectArgument(ScriptingMethod* method, Object& object)
{
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(GetOrCreateScriptingWrapper(&object));
    invocation.logInstanceID = object.GetInstanceID();
    return invocation.InvokeIgnoringException();
}
