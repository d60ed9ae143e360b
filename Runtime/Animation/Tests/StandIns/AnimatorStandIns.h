#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Startup/RegistrationStage.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The animator's internal calls as a process without the animation module answers them, for the test
// binaries that load ZolvaEngine.dll without linking the module. They are stand-ins: the module's
// own registration replaces them.

void AppendAnimatorStandInBindings(InternalCallBindingList& bindings);

// A registration entry as the libraries' are: its script-binding stage registers the stand-ins.
void RegisterAnimatorStandIns(RegistrationStage stage);

// Animator.StringToHash as the stand-in answers it: zlib's CRC-32 of the bytes before the first zero
// character, 0 for none.
int32_t AnimatorStandInNameHash(const char* name);
