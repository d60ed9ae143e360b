#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Mono/ScriptingTypes.h"

enum ScriptingArgumentKind
{
    kScriptingArgumentBoolean = 0,
    kScriptingArgumentInt = 1,
    kScriptingArgumentFloat = 2,
    kScriptingArgumentString = 3,
    kScriptingArgumentObject = 4,
    kScriptingArgumentStruct = 5,
    kScriptingArgumentArray = 6
};

// Up to kMaxArguments arguments of a managed call. A primitive is kept in the block's own slot, so
// the block must stay where it is while the call runs; the add operations do not check the limit.
class Object;

class ScriptingArguments
{
public:
    enum
    {
        kMaxArguments = 10
    };

    ScriptingArguments() { Clear(); }
    ScriptingArguments(const ScriptingArguments&) = delete;
    ScriptingArguments& operator=(const ScriptingArguments&) = delete;

    void Clear();
    void AddBoolean(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    void AddCString(const char* text);
    void AddString(const std::string& text);
    void AddObject(ScriptingObject* object);
    // The value is read at the caller's address during the call.
    void AddStruct(void* address);
    void AddArray(ScriptingArray* array);

    int Count() const { return m_Count; }
    void SetCount(int count) { m_Count = count; }
    void** InArgs() { return m_Arguments; }
    int GetKind(int index) const { return m_Kinds[index]; }

private:
    union ValueSlot
    {
        int32_t intValue;
        float floatValue;
    };

    void AddValue(ValueSlot value, ScriptingArgumentKind kind);
    void AddPointer(void* pointer, ScriptingArgumentKind kind);

    ValueSlot m_Values[kMaxArguments];
    void* m_Arguments[kMaxArguments];
    int32_t m_Kinds[kMaxArguments];
    int32_t m_Count;
};

// A call of a managed method without arguments. An exception that escapes the call is captured,
// logged against logInstanceID unless logException is off, and kept in exception until the next
// call; the call then answers null.
class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs() = default;
    explicit ScriptingInvocationNoArgs(ScriptingMethod* method) : method(method) {}
    // An instance method found by name on the target's class and its bases.
    ScriptingInvocationNoArgs(ScriptingObject* target, const char* methodName);
    // A static method found through the scripting manager's assemblies.
    ScriptingInvocationNoArgs(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
    ScriptingInvocationNoArgs(ScriptingClass* klass, const char* methodName);
    virtual ~ScriptingInvocationNoArgs() = default;
    ScriptingInvocationNoArgs(const ScriptingInvocationNoArgs&) = delete;
    ScriptingInvocationNoArgs& operator=(const ScriptingInvocationNoArgs&) = delete;

    // The result (boxed for a value type, null for void or after an exception); the caller's slot
    // gets the exception or null.
    virtual ScriptingObject* Invoke(ScriptingException** exceptionOut);
    virtual bool Check() const { return true; }
    ScriptingObject* InvokeIgnoringException();

    ScriptingMethod* method = nullptr;
    ScriptingObject* object = nullptr;
    int32_t logInstanceID = 0;
    bool logException = true;
    ScriptingException* exception = nullptr;

protected:
    ScriptingObject* FinishCall(ScriptingObject* result, ScriptingException* thrown, ScriptingException** exceptionOut);
};

// A call with arguments.
class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation() = default;
    explicit ScriptingInvocation(ScriptingMethod* method) : ScriptingInvocationNoArgs(method) {}
    ScriptingInvocation(ScriptingObject* target, const char* methodName) : ScriptingInvocationNoArgs(target, methodName) {}
    ScriptingInvocation(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
        : ScriptingInvocationNoArgs(assembly, nameSpace, className, methodName)
    {
    }
    ScriptingInvocation(ScriptingClass* klass, const char* methodName) : ScriptingInvocationNoArgs(klass, methodName) {}

    ScriptingObject* Invoke(ScriptingException** exceptionOut) override;
    // True when as many arguments were added as the method has parameters.
    bool Check() const override;
    // Calls only when Check passes; null otherwise.
    ScriptingObject* InvokeChecked();
    // Drops the arguments beyond the method's parameter count.
    void AdjustArgumentCountToMethod();

    ScriptingArguments arguments;
};

// True when no exception escaped and the method answered a boxed true.
bool InvokeReturningBool(ScriptingInvocationNoArgs& invocation);

// Calls a managed static method with the engine object's managed wrapper as its one argument; an
// escaping exception is logged against the object. The result, or null.
ScriptingObject* InvokeWithObjectArgument(ScriptingMethod* method, Object& object);
