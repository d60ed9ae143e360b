/*
 * Creates managed objects with their constructor run, and calls a style's optional hook after its
 * engine value was filled.
 */
#include "Runtime/Mono/Serialization/ManagedEngineBackedValues.h"

#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"

ScriptingObject* NewConstructedManagedObject(ScriptingClass* klass)
{
    ScriptingObject* object = ScriptingObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    ScriptingException* exception = nullptr;
    ScriptingObjectInvokeCtor(object, &exception);
    // A constructor that throws does not lose the object: it is still returned, but its engine
    // value pointer may be null, which GetEngineValue passes on to the conversions.
    if (exception != nullptr)
        LogManagedException(exception, 0, "");
    return object;
}

void InvokeOnAfterDeserialize(ScriptingObject* style, ScriptingClass* styleClass)
{
    if (style == nullptr)
        return;
    // Looked up on every call: styles are few and the hook is optional.
    ScriptingMethod* method = ScriptingClassFindMethodInHierarchy(styleClass, "InternalOnAfterDeserialize", kScriptingMethodInstanceOnly);
    if (method == nullptr)
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.object = style;
    invocation.Invoke(nullptr);
}
