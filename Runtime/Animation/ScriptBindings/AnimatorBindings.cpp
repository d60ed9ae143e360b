#include "Runtime/Animation/ScriptBindings/AnimatorBindings.h"

#include <string>

#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace
{
// The hash of the name's UTF-8 bytes up to a zero character; 0 for null or empty.
int Animator_StringToHash(ScriptingString* name)
{
    const std::string bytes = ScriptingStringToStdString(name);
    return static_cast<int>(torvane::TorvaneCRC32(bytes.c_str()));
}
} // namespace

void RegisterAnimatorScriptingBindings()
{
    AddInternalCallRegistration([] {
        RegisterInternalCallBindings({
            { "ZolvaEngine.Animator::StringToHash", ScriptingInternalCallEntry<&Animator_StringToHash>() },
        });
    });
}
