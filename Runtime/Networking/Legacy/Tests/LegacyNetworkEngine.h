#pragma once

// The engine start-up the legacy networking's tests, fuzz target and benchmark share: the object
// model's classes and transfers, the network manager and view, the message handler and a time
// manager in its slot; no managed runtime. installClasses adds the caller's own classes.

#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"

inline void StartLegacyNetworkEngine(void (*installClasses)())
{
    RuntimeInitCallbacks::ExecuteInitializations();
    GameObject::InstallClassCallbacks();
    Component::InstallClassCallbacks();
    Transform::InstallClassCallbacks();
    Behaviour::InstallClassCallbacks();
    TagManager::InstallClassCallbacks();
    EditorExtension::InstallClassCallbacks();
    NamedObject::InstallClassCallbacks();
    GameManager::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    LevelGameManager::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
    NetworkManager::InstallClassCallbacks();
    MasterServerInterface::InstallClassCallbacks();
    NetworkView::InstallClassCallbacks();
    if (installClasses != nullptr)
        installClasses();
    Object::InitializeAllClasses();
    RegisterDefaultTypeConverters();
    MessageHandler::Create();
    ResolveGameManagerTableClassIDs();
    // Network instantiation clones through the transfer passes.
    InstallObjectModelTransfers();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();
    SetGameManagerAt(kGameManagerSlotTimeManager, Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

inline void StopLegacyNetworkEngine()
{
    DestroySingleObject(GetGameManagerAt(kGameManagerSlotTimeManager));
    Object::CleanupAllClasses();
    MessageHandler::Destroy();
    RuntimeInitCallbacks::ExecuteCleanup();
}
