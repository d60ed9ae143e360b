#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The 3D physics module's internal calls as a process without the module answers them, for the test
// binaries that load ZolvaEngine.dll without linking the module. They are stand-ins: the module's
// own registration replaces them.

void AppendPhysics3DStandInBindings(InternalCallBindingList& bindings);

// A registration entry as the libraries' are: its script-binding stage registers the stand-ins.
void RegisterPhysics3DStandIns(RegistrationStage stage);
