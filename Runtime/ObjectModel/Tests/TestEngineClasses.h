#pragma once

#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Object.h"

// The class start-up of every test and benchmark binary, in the player's order: the classes the
// binary installs, their registration, the message numbering and the game-manager table's classes,
// what the libraries above the object model add once those are known, the classes' initialisation
// and the message matrix. The object model's own tests start through it with their message
// callbacks as the added step; the libraries above it start through StartTestEngine
// (Runtime/Serialization/Tests/TestEngine.h), which adds the loaders' tables and the modules.
template<class InstallClasses, class AddLibrarySteps>
void StartTestEngineClassesWith(InstallClasses installClasses, AddLibrarySteps addLibrarySteps)
{
    installClasses();
    Object::InitializeAllClasses();
    MessageHandler::Create();
    ResolveGameManagerTableClassIDs();
    addLibrarySteps();
    // Class initialise callbacks register their message handlers, so the matrix is built after them.
    Object::CallInitializeClass();
    GetMessageHandler()->Build();
}

// Takes the classes down again, after what the libraries above the object model take down first.
template<class RemoveLibrarySteps>
void StopTestEngineClassesWith(RemoveLibrarySteps removeLibrarySteps)
{
    removeLibrarySteps();
    Object::CleanupAllClasses();
    MessageHandler::Destroy();
}
