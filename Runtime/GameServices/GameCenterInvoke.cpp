/*
 * Calls managed methods by name, from whichever thread the caller is on. Each public function
 * packs its arguments into a lambda and passes it to InvokeStatic or InvokeOnObject. These attach
 * the thread, look the method up, let the lambda add the arguments and then invoke. A missing
 * class, target or attachment ends the call silently, while a missing method is logged.
 */
#include "Runtime/GameServices/GameCenterInvoke.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingThreads.h"

GameCenterThreadScope::GameCenterThreadScope()
{
    // A thread that is already attached keeps m_Detach false. Scopes can therefore nest: the inner
    // one leaves the attachment to the outer one, which may still be using managed objects.
    if (ScriptingThreadCurrent() != nullptr)
    {
        m_Attached = true;
        return;
    }
    m_Attached = ScriptingAttachCurrentThread() != nullptr;
    m_Detach = m_Attached;
}

GameCenterThreadScope::~GameCenterThreadScope()
{
    if (m_Detach)
        ScriptingDetachCurrentThread();
}

namespace
{
// Null while the common classes are not there; InvokeStatic then drops the call.
ScriptingClass* PlatformClass()
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    return classes != nullptr ? classes->gameCenterPlatform : nullptr;
}

// Runs the call when the thread could be attached and the method exists.
template<class AddArguments>
void InvokeStatic(const char* method, AddArguments addArguments)
{
    // Opened before the lookup and destroyed last, so the lookup, the arguments and the call all
    // run while the thread is attached.
    GameCenterThreadScope scope;
    ScriptingClass* klass = PlatformClass();
    if (!scope.attached() || klass == nullptr)
        return;
    ScriptingInvocation invocation(klass, method);
    if (invocation.method == nullptr)
    {
        ErrorStringMsg("Game services: the platform class has no method %s", method);
        return;
    }
    // Arguments are added in the order of the managed method's parameters, and only once the
    // method is known to exist.
    addArguments(invocation.arguments);
    invocation.InvokeIgnoringException();
}

// Same steps as InvokeStatic, but the method is looked up on the target's class and runs on that
// instance.
template<class AddArguments>
void InvokeOnObject(ScriptingObject* target, const char* method, AddArguments addArguments)
{
    GameCenterThreadScope scope;
    if (!scope.attached() || target == nullptr)
        return;
    ScriptingInvocation invocation(target, method);
    if (invocation.method == nullptr)
    {
        ErrorStringMsg("Game services: the leaderboard has no method %s", method);
        return;
    }
    addArguments(invocation.arguments);
    invocation.InvokeIgnoringException();
}
}

void InvokeGameCenterPlatform(const char* method)
{
    InvokeStatic(method, [](ScriptingArguments&) {});
}

void InvokeGameCenterPlatform(const char* method, int32_t argument)
{
    InvokeStatic(method, [argument](ScriptingArguments& arguments) { arguments.AddInt(argument); });
}

void InvokeGameCenterPlatform(const char* method, ScriptingArray* array)
{
    InvokeStatic(method, [array](ScriptingArguments& arguments) { arguments.AddArray(array); });
}

void InvokeGameCenterPlatform(const char* method, ScriptingObject* object, int32_t argument)
{
    InvokeStatic(method, [object, argument](ScriptingArguments& arguments) {
        arguments.AddObject(object);
        arguments.AddInt(argument);
    });
}

void InvokeGameCenterPlatformWithRecord(const char* method, void* record, int32_t argument)
{
    InvokeStatic(method, [record, argument](ScriptingArguments& arguments) {
        arguments.AddStruct(record);
        arguments.AddInt(argument);
    });
}

void InvokeGameCenterObject(ScriptingObject* target, const char* method, void* record)
{
    InvokeOnObject(target, method, [record](ScriptingArguments& arguments) { arguments.AddStruct(record); });
}

void InvokeGameCenterObject(ScriptingObject* target, const char* method, ScriptingArray* array)
{
    InvokeOnObject(target, method, [array](ScriptingArguments& arguments) { arguments.AddArray(array); });
}

void InvokeGameCenterObject(ScriptingObject* target, const char* method, ScriptingString* text)
{
    InvokeOnObject(target, method, [text](ScriptingArguments& arguments) {
        // A managed string is itself an object, so the pointer can go in as one.
        arguments.AddObject(reinterpret_cast<ScriptingObject*>(text));
    });
}

void InvokeGameCenterObjectWithUInt(ScriptingObject* target, const char* method, uint32_t value)
{
    // The cast keeps the 32 bits: 3000000000 goes in as -1294967296, and reads as 3000000000 again
    // when taken as unsigned.
    InvokeOnObject(target, method, [value](ScriptingArguments& arguments) { arguments.AddInt(int32_t(value)); });
}
