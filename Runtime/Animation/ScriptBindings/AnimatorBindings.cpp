/*
 * Connects script calls on the animator to the native Animator. Instance calls first turn the
 * managed object into its engine object; trigger names are then hashed, and the animator is
 * addressed by hash alone. The append function supplies the table of names and native entries, and
 * the register function hands it over for the scripting runtime's start.
 */
#include "Runtime/Animation/ScriptBindings/AnimatorBindings.h"

#include <string>

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// The hash of the name's UTF-8 bytes up to a zero character; 0 for null or empty.
int Animator_StringToHash(ScriptingString* name)
{
    const std::string bytes = ScriptingStringToStdString(name);
    // The cast keeps the 32 bits, so a CRC above 0x7FFFFFFF reaches scripts as a negative number.
    return static_cast<int>(torvane::TorvaneCRC32(bytes.c_str()));
}

ScriptingObject* Animator_get_runtimeAnimatorController(ScriptingObject* self)
{
    Animator& animator = ScriptingObjectToEngineObject<Animator>(self);
    // The controller reference is resolved anew at each call, and an existing wrapper is reused
    // where there is one.
    return GetOrCreateScriptingWrapper(animator.GetController().Resolve());
}

// A name the animator refuses changes nothing and throws nothing.
void SetTriggerByName(ScriptingObject* self, ScriptingString* name, bool value)
{
    Animator& animator = ScriptingObjectToEngineObject<Animator>(self);
    const int32_t id = Animator_StringToHash(name);
    const Animator::ParameterResult code = value ? animator.SetTrigger(id) : animator.ResetTrigger(id);
    // The animator only saw the hash, so the text is converted a second time for the report, and
    // only when the call was refused.
    if (code != Animator::kParameterSet)
        Animator::ReportParameterError(code, ScriptingStringToStdString(name));
}

void Animator_SetTriggerString(ScriptingObject* self, ScriptingString* name)
{
    SetTriggerByName(self, name, true);
}

void Animator_ResetTriggerString(ScriptingObject* self, ScriptingString* name)
{
    SetTriggerByName(self, name, false);
}
} // namespace

void AppendAnimatorBindings(InternalCallBindingList& bindings)
{
    // Each key joins namespace, class and method name of the managed declaration; a key that
    // differs from it leaves that method without its native entry.
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Animator::StringToHash", ScriptingInternalCallEntry<&Animator_StringToHash>()},
                                        {"ZolvaEngine.Animator::get_runtimeAnimatorController", ScriptingInternalCallEntry<&Animator_get_runtimeAnimatorController>()},
                                        {"ZolvaEngine.Animator::SetTriggerString", ScriptingInternalCallEntry<&Animator_SetTriggerString>()},
                                        {"ZolvaEngine.Animator::ResetTriggerString", ScriptingInternalCallEntry<&Animator_ResetTriggerString>()},
                                    });
}

void RegisterAnimatorScriptingBindings()
{
    AddInternalCallFamilies<&AppendAnimatorBindings>();
}
