#pragma once

// The engine start-up the legacy networking's tests, fuzz target and benchmark share: the object
// model's classes and transfers, the network manager and view, the message handler and a time
// manager in its slot; no managed runtime. installClasses adds the caller's own classes.
// The start-up order is the shared test engine's (TestEngine.h).

#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/Serialization/Tests/TestEngine.h"

// The scene classes with behaviours, the network manager and view and the master server
// interface; class initialisation creates the network manager's peer.
inline void InstallLegacyNetworkClasses()
{
    InstallSceneTestClasses();
    Behaviour::InstallClassCallbacks();
    NetworkManager::InstallClassCallbacks();
    MasterServerInterface::InstallClassCallbacks();
    NetworkView::InstallClassCallbacks();
}

inline void StartLegacyNetworkEngine(void (*installClasses)())
{
    StartTestEngine([installClasses] {
        InstallLegacyNetworkClasses();
        if (installClasses != nullptr)
            installClasses();
    });
    MakeTestGameManager(kGameManagerSlotTimeManager, kTimeManagerClassID);
}

inline void StopLegacyNetworkEngine()
{
    DestroyTestGameManagers({kGameManagerSlotTimeManager});
    StopTestEngine();
}
