#pragma once

// The project's registration lists: which engine classes, optional modules and subsystem steps
// this game uses. Nothing is discovered at run time; a class or module missing from these lists
// does not exist for the game. Called once, after the runtime start and before the engine starts.
void RegisterProjectClasses();
void RegisterProjectModules();
void RegisterProjectSubsystemHooks();
// All three, in that order.
void RegisterProjectLists();
