/*
 * Calls the script methods that animation events name, handing each the argument its signature
 * asks for. FireAnimationEvent walks the scripts of a game object, lends the event its three
 * source pointers, and has FillManagedAnimationEvent lay out the managed event's bytes in a stack
 * buffer. AddEventArgument then picks one value of the event by the parameter's class, or copies
 * that buffer into a new managed object. The source pointers belong to the caller, so they are
 * cleared again before the walk moves on from a script whose method was found.
 */
#include "Runtime/Animation/AnimationEvent.h"

#include <cstring>

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameObject.h"

namespace
{
// Offsets in the managed event's data.
enum
{
    kTimeOffset = 0,
    // The time takes four bytes; the next four stay unused so that this pointer starts on a
    // multiple of eight.
    kFunctionNameOffset = 8,
    kStringParameterOffset = 16,
    kObjectParameterOffset = 24,
    kFloatParameterOffset = 32,
    kIntParameterOffset = 36,
    kMessageOptionsOffset = 40,
    kSourceOffset = 44,
    kStateSenderOffset = 48,
    // The state record's 28 bytes run from 56 to 84, where the clip record starts; its 8 bytes end
    // at 92, which is kManagedAnimationEventSize. A change to either record moves these numbers
    // too.
    kStateInfoOffset = 56,
    kClipInfoOffset = 84
};

enum
{
    kSourceNone = 0,
    kSourceLegacy = 1,
    kSourceAnimator = 2
};

// Copies sizeof(T) bytes, so the argument's static type decides how much is written: a value
// passed with a wider type would run into the next field.
template<class T>
void Put(uint8_t* buffer, int offset, const T& value)
{
    std::memcpy(buffer + offset, &value, sizeof(T));
}

ScriptingObject* ManagedString(const std::string& text)
{
    return reinterpret_cast<ScriptingObject*>(ScriptingStringNewLength(text.data(), int(text.size())));
}

// The record with its clip's ID cleared when no object of that ID exists.
AnimatorClipInfo CopyObjectReferenceIfAlive(const AnimatorClipInfo& info)
{
    // Works on a copy because the record belongs to the caller and is const.
    AnimatorClipInfo copy = info;
    if (Object::IDToPointer(copy.clipInstanceID, 1) == nullptr)
        copy.clipInstanceID = 0;
    return copy;
}

enum ArgumentResult
{
    kArgumentAdded,
    // The parameter's type is none an event can pass.
    kArgumentUnsupported,
    // The managed event object could not be made.
    kArgumentUnavailable
};

// Adds the argument the method's one parameter asks for.
ArgumentResult AddEventArgument(ScriptingArguments& arguments, ScriptingMethod* method, const AnimationEvent& event,
                                const uint8_t (&buffer)[kManagedAnimationEventSize], const CommonScriptingClasses& common)
{
    // Reads parameter 0 without a check, so the caller must have made sure that the method has
    // exactly one parameter.
    ScriptingClass* parameter = ScriptingClassFromType(ScriptingMethodGetParamType(method, 0));
    if (parameter == common.single)
        arguments.AddFloat(event.floatParameter);
    else if (parameter == common.int32)
        arguments.AddInt(event.intParameter);
    else if (parameter == common.systemString)
        arguments.AddCString(event.data.c_str());
    else if (parameter == common.animationEvent)
    {
        // This object is made only for methods that take the whole event; the other parameter
        // kinds never allocate it.
        ScriptingObject* managed = ScriptingObjectNew(common.animationEvent);
        if (managed == nullptr)
            return kArgumentUnavailable;
        // The buffer holds just the fields, so the copy starts behind the object header, which
        // ScriptingObjectNew has set up and which must not be overwritten.
        std::memcpy(reinterpret_cast<uint8_t*>(managed) + kScriptingObjectHeaderSize, buffer, sizeof(buffer));
        arguments.AddObject(managed);
    }
    else if (parameter != nullptr && ScriptingClassIsSubclassOf(parameter, common.engineObject))
        arguments.AddObject(GetOrCreateScriptingWrapper(event.objectReferenceParameter.Resolve()));
    else if (parameter != nullptr && ScriptingClassIsEnum(parameter))
        arguments.AddInt(event.intParameter);
    else
        return kArgumentUnsupported;
    return kArgumentAdded;
}
} // namespace

// The buffer must arrive zeroed: the state and clip records are written only when the event
// carries them, and the gap after the time is not written at all.
void FillManagedAnimationEvent(AnimationEvent& event, uint8_t (&buffer)[kManagedAnimationEventSize])
{
    Put(buffer, kTimeOffset, event.time);
    Put(buffer, kFunctionNameOffset, ManagedString(event.functionName));
    Put(buffer, kStringParameterOffset, ManagedString(event.data));
    Put(buffer, kObjectParameterOffset, GetOrCreateScriptingWrapper(event.objectReferenceParameter.Resolve()));
    Put(buffer, kFloatParameterOffset, event.floatParameter);
    Put(buffer, kIntParameterOffset, event.intParameter);
    Put(buffer, kMessageOptionsOffset, event.messageOptions);
    // The state sender wins when both pointers are set: legacy playback passes a sender and no
    // records, which gives 1, while a clip record alone gives 2.
    const int32_t source = event.stateSender != nullptr ? kSourceLegacy : event.animatorClipInfo != nullptr ? kSourceAnimator
                                                                                                            : kSourceNone;
    Put(buffer, kSourceOffset, source);
    Put(buffer, kStateSenderOffset, event.stateSender != nullptr ? event.stateSender->GetScriptingObject() : nullptr);
    if (event.animatorStateInfo != nullptr)
        Put(buffer, kStateInfoOffset, *event.animatorStateInfo);
    if (event.animatorClipInfo != nullptr)
        Put(buffer, kClipInfoOffset, CopyObjectReferenceIfAlive(*event.animatorClipInfo));
}

bool FireAnimationEvent(AnimationEvent& event, Component& target, AnimationState* stateSender, const AnimatorStateInfo* stateInfo,
                        const AnimatorClipInfo* clipInfo)
{
    GameObject& gameObject = target.GetGameObject();
    if (!gameObject.IsActive())
        return false;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // Without the common classes no argument can be matched. The result is still true, since false
    // is kept for an inactive game object.
    if (common == nullptr)
        return true;
    // Methods may add components: the count is read again after each one.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // Compares the exact class ID, which is what makes the static_cast below valid.
        if (gameObject.GetComponentClassIDAtIndex(i) != MonoBehaviour::kClassID)
            continue;
        auto& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
        ScriptingObject* instance = behaviour.GetInstance();
        // A behaviour without a managed instance has nothing to call the method on; the walk goes
        // on to the next component.
        if (instance == nullptr)
            continue;
        ScriptingMethod* method = behaviour.FindMethod(event.functionName.c_str());
        if (method == nullptr)
            continue;

        ScriptingInvocation invocation(method);
        invocation.object = instance;
        invocation.logInstanceID = behaviour.GetInstanceID();
        // Set anew for each script, since the end of the previous round cleared them, and before
        // the fill, which reads all three.
        event.stateSender = stateSender;
        event.animatorStateInfo = stateInfo;
        event.animatorClipInfo = clipInfo;
        uint8_t buffer[kManagedAnimationEventSize] = {};
        FillManagedAnimationEvent(event, buffer);

        const int parameterCount = ScriptingMethodGetParamCount(method);
        // A method without parameters keeps this value and is invoked with an empty argument list.
        ArgumentResult argument = kArgumentAdded;
        if (parameterCount == 1)
            argument = AddEventArgument(invocation.arguments, method, event, buffer, *common);
        else if (parameterCount > 1)
            argument = kArgumentUnsupported;
        if (argument == kArgumentAdded)
        {
            // The earlier setting is saved and put back rather than reset to false, so an event
            // fired from inside another event's method leaves the outer call's protection on.
            const bool disabled = GetDisableImmediateDestroy();
            SetDisableImmediateDestroy(true);
            ScriptingObject* returned = invocation.InvokeIgnoringException();
            SetDisableImmediateDestroy(disabled);
            // A returned object may be an enumerator, in which case the behaviour runs the method
            // on as a coroutine.
            if (returned != nullptr)
                behaviour.StartCoroutineIfEnumerator(method, returned);
        }
        else if (argument == kArgumentUnsupported)
        {
            // Reports a parameter that cannot be served. When the managed event could not be made,
            // neither branch runs and the script is passed over without a message.
            LogMessageFormat(kLogModeError, behaviour.GetInstanceID(), 106,
                             "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the "
                             "parameter can only be: string, float, int, enum, Object and AnimationEvent.",
                             ScriptingMethodGetName(method), behaviour.GetScriptClassName().c_str());
        }
        event.stateSender = nullptr;
        event.animatorStateInfo = nullptr;
        event.animatorClipInfo = nullptr;
    }
    return true;
}
