#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// Hands the engine class list the installers of this subsystem's classes (the cloud web services
// manager and handler, the legacy network manager and view). The manager puts its frame tick into the player loop's cloud-services
// entry itself when it is created. Call once before the engine registers its classes.
void RegisterNetworkingClassInstallers();

// The networking's one registration entry: the cloud service classes, the downloads' coroutine
// waits, the hardware statistics, the legacy network manager's frame and quit hooks and the
// internal calls.
void RegisterNetworking(RegistrationStage stage);
