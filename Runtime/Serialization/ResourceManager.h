#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

// One resource object and the objects it depends on.
struct ResourceManagerDependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

// The project-wide manager (class 147, game-manager slot 12) that maps lower-case resource paths
// to objects and records their dependencies, loaded from "mainData".
class ResourceManager : public GlobalGameManager
{
public:
    enum
    {
        kClassID = 147
    };
    using Container = std::multimap<std::string, PPtr<Object>>;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;

    explicit ResourceManager(MemLabelId label) : GlobalGameManager(label) {}
    ~ResourceManager() override;
    int GetClassIDVirtual() const override { return kClassID; }
    bool IsBulkDataObject() const override { return true; }
    static const char* GetTypeString() { return "ResourceManager"; }

    // The entries stored under the path turned to lower case (A-Z only); keys stored with
    // capitals are never found.
    Range FindPath(const std::string& path) const;
    // Loads the recorded dependencies of the object: every script among them first, then the rest.
    void PreloadDependencies(InstanceID instanceID);

    Container m_Container;
    // Sorted by m_Object's instance ID after every read.
    std::vector<ResourceManagerDependency> m_DependentAssets;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_DependentAssets, "m_DependentAssets");
        if (transfer.IsReading())
            SortDependencies();
    }

    ZOLVA_TRANSFER_SLOTS

    static void RegisterClass();

private:
    void SortDependencies();
    void WalkDependencies(InstanceID instanceID, std::vector<InstanceID>& visited, bool scriptsOnly);
};

// Installs the class callbacks of class 147; its registration registers the base first.
void RegisterResourceManagerClass();
ResourceManager* GetResourceManager();
