#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

#include <string>

#include <zlib.h>

#include "Runtime/Mono/ScriptingObjects.h"

// The animator's internal calls while the build has no animator: the name hash is complete, and the
// calls on an animator raise the null-reference error, since without the animator class no engine
// object stands behind an Animator wrapper. The animator's own registration takes these names over.
namespace
{
int Animator_StringToHash(ScriptingString* name)
{
    const std::string bytes = ScriptingStringToStdString(name);
    if (bytes.empty())
        return 0;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()));
    return static_cast<int>(static_cast<uint32_t>(crc));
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
}

void AppendAnimatorBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
        { "ZolvaEngine.Animator::StringToHash", ScriptingInternalCallEntry<&Animator_StringToHash>() },
        { "ZolvaEngine.Animator::SetTriggerString", ScriptingInternalCallEntry<&Animator_SetTriggerString>() },
        { "ZolvaEngine.Animator::ResetTriggerString", ScriptingInternalCallEntry<&Animator_ResetTriggerString>() },
        { "ZolvaEngine.Animator::get_runtimeAnimatorController", ScriptingInternalCallEntry<&Animator_get_runtimeAnimatorController>() },
    });
}
