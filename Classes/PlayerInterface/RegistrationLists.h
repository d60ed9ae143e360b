#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// The project's registration table: the libraries this game uses, each through its one
// registration entry. Nothing is discovered at run time; a library missing from the table does not
// exist for the game.
// One stage over every library of the table, in its order.
void RegisterProjectStage(RegistrationStage stage);
// Every stage in turn; called once, after the runtime start and before the engine starts.
void RegisterProjectLists();
