#pragma once

#include <list>
#include <map>

#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class CloudServiceHandlerBehaviour;

enum
{
    kCloudWebServicesManagerClassID = 301
};

// The project-wide owner of the cloud service handlers: a map from each handler's key to the
// handler, and the handlers ticked every frame. Game-manager slot 18, loaded from "mainData"; it
// stores nothing of its own. Handlers are borrowed: each removes itself before it dies. Main
// thread only.
class CloudWebServicesManager : public GlobalGameManager
{
public:
    // Hooks the handlers' shut-down into the global callbacks and the frame tick into the player
    // loop's cloud-services entry.
    explicit CloudWebServicesManager(MemLabelId label);
    // Leaves the global callbacks; the loop entry stays and finds no manager.
    ~CloudWebServicesManager() override;

    int GetClassIDVirtual() const override { return kCloudWebServicesManagerClassID; }
    ZOLVA_TRANSFER_SLOTS
    static const char* GetTypeString() { return "CloudWebServicesManager"; }

    // Ticks every handler of the update list; a handler that is not initialised leaves the list.
    void Update();
    // Shuts down every handler of the map.
    void ShutdownAllHandlers();

    // A key already in the map is replaced.
    void AddHandler(int key, CloudServiceHandlerBehaviour* handler);
    void RemoveHandler(CloudServiceHandlerBehaviour* handler);
    void AddToUpdateList(CloudServiceHandlerBehaviour* handler);
    void RemoveFromUpdateList(CloudServiceHandlerBehaviour* handler);
    bool IsInUpdateList(const CloudServiceHandlerBehaviour* handler) const;
    CloudServiceHandlerBehaviour* FindHandler(int key) const;

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    static void UpdateCurrent();
    static void ShutdownCurrentHandlers();

    std::map<int, CloudServiceHandlerBehaviour*> m_Handlers;
    std::list<CloudServiceHandlerBehaviour*> m_UpdateList;
};

// The manager of slot 18, null while none is loaded.
CloudWebServicesManager* GetCloudWebServicesManager();
