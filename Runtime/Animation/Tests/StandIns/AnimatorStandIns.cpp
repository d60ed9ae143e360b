#include "Runtime/Animation/Tests/StandIns/AnimatorStandIns.h"

#include <cstring>
#include <string>

#include <zlib.h>

#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptingObjects.h"

// The name hash is the animator's own, and the calls on an animator raise the null-reference error,
// since without the animator class no engine object stands behind an Animator wrapper.
int32_t AnimatorStandInNameHash(const char* name)
{
    // The animator hashes a name's bytes up to its first zero character.
    const size_t length = strlen(name);
    if (length == 0)
        return 0;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(name), uInt(length));
    return static_cast<int32_t>(static_cast<uint32_t>(crc));
}

namespace
{
int Animator_StringToHash(ScriptingString* name)
{
    return AnimatorStandInNameHash(ScriptingStringToStdString(name).c_str());
}

void Animator_SetTriggerString(ScriptingObject*, ScriptingString*)
{
    RaiseNullReferenceForWrapper();
}

void Animator_ResetTriggerString(ScriptingObject*, ScriptingString*)
{
    RaiseNullReferenceForWrapper();
}

ScriptingObject* Animator_get_runtimeAnimatorController(ScriptingObject*)
{
    RaiseNullReferenceForWrapper();
}
} // namespace

void AppendAnimatorStandInBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Animator::StringToHash", ScriptingInternalCallEntry<&Animator_StringToHash>()},
                                        {"ZolvaEngine.Animator::SetTriggerString", ScriptingInternalCallEntry<&Animator_SetTriggerString>()},
                                        {"ZolvaEngine.Animator::ResetTriggerString", ScriptingInternalCallEntry<&Animator_ResetTriggerString>()},
                                        {"ZolvaEngine.Animator::get_runtimeAnimatorController", ScriptingInternalCallEntry<&Animator_get_runtimeAnimatorController>()},
                                    });
}

void RegisterAnimatorStandIns(RegistrationStage stage)
{
    if (stage == RegistrationStage::kScriptBindings)
        AddInternalCallStandInFamilies<&AppendAnimatorStandInBindings>();
}
