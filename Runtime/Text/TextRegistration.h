#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// The text's part of the registration: the GUI element classes, the text rendering module, the GUI
// layer's camera hook and the text internal calls.
void RegisterText(RegistrationStage stage);
