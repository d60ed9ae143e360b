/*
 * Fills the hook table through which the native message queue reaches managed code: one entry
 * delivers a message, the others make managed arguments. The entries look up the scripting manager
 * when they are called, not when they are installed.
 */
#include "Runtime/Mono/ScriptMessageDelivery.h"

#include <cstring>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/ObjectModel/ScriptMessageQueue.h"

namespace
{
// A boxed value of a class of the class library; null before the scripting manager knows it.
template<class T>
ScriptingObject* NewBoxedValue(ScriptingClass* CommonScriptingClasses::*klass, T value)
{
    // The pointer to member names which class to box as, so one body serves each value type. T
    // must have the size of that class's value: an int32_t copies 4 bytes.
    ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClass* boxClass = manager != nullptr ? manager->GetCommonClasses().*klass : nullptr;
    ScriptingObject* boxed = boxClass != nullptr ? ScriptingObjectNew(boxClass) : nullptr;
    // The value sits behind the object header, hence the offset.
    if (boxed != nullptr)
        memcpy(reinterpret_cast<char*>(boxed) + kScriptingBoxedValueOffset, &value, sizeof(value));
    return boxed;
}
}

void InstallScriptMessageHooks()
{
    // The table is filled completely before it is handed over, so the queue does not see it half
    // set. The lambdas capture nothing, which is what lets them serve as plain function pointers.
    ScriptMessageHooks hooks;
    hooks.sendScriptMessageToGameObject = &SendMessageToScripts;
    hooks.newInteger = [](int32_t value) { return NewBoxedValue(&CommonScriptingClasses::int32, value); };
    hooks.newFloat = [](float value) { return NewBoxedValue(&CommonScriptingClasses::single, value); };
    hooks.newString = [](const char* bytes, uint32_t length) -> ScriptingObject* {
        return ScriptingStringNewLength(bytes, static_cast<int>(length));
    };
    // An array of System.Object holds references, so boxed numbers and strings can share it.
    hooks.newObjectArray = [](int32_t count) -> ScriptingObject* {
        ScriptingManager* manager = GetScriptingManagerPtr();
        if (manager == nullptr || manager->GetCommonClasses().systemObject == nullptr)
            return nullptr;
        return ScriptingArrayNew(manager->GetCommonClasses().systemObject, kScriptingReferenceSize, count);
    };
    // The array must be one made by newObjectArray, as the cast is not checked; the index is not
    // checked here either.
    hooks.setArrayElement = [](ScriptingObject* array, int32_t index, ScriptingObject* value) {
        ScriptingArraySetRef(static_cast<ScriptingArray*>(array), index, value);
    };
    SetScriptMessageHooks(hooks);
}

void RemoveScriptMessageHooks()
{
    // A default-made table replaces the one installed above.
    SetScriptMessageHooks(ScriptMessageHooks());
}
