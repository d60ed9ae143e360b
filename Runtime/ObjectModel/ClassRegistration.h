#pragma once

#include "Runtime/ObjectModel/Object.h"

// One engine class of the registration list.
struct EngineClassEntry
{
    int classID;
    const char* className;
    // Installs the class's callbacks (Object::RegisterClassCallbacks); null while the class's
    // subsystem is not part of the build.
    ClassCallback installer;
};

// The engine classes in registration order; the object model's own installers are set from the
// start, the other subsystems set theirs with SetClassInstaller before the engine starts.
int GetEngineClassCount();
const EngineClassEntry& GetEngineClassEntry(int index);
// False when the class is not one of the engine classes.
bool SetClassInstaller(int classID, ClassCallback installer);

// Installs the class callbacks of every engine class in list order (skipping classes without an
// installer), then the optional modules' classes (RegisterModuleClasses). Main thread, start-up.
void RegisterAllClasses();
