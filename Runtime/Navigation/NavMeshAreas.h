#pragma once

#include <string>

#include "Runtime/Navigation/NavMeshTypes.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/TransferSlots.h"

enum
{
    kNavMeshAreasClassID = 126
};

struct NavMeshAreaData
{
    std::string name;
    float cost = 1.0f;

    static const char* GetTypeString() { return "NavMeshAreaData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(cost, "cost");
    }
};

// The project's 32 navigation areas, each with its traversal cost; a project-wide manager in
// game-manager slot 15. Agents' filters take their area costs from it.
class NavMeshAreas : public GlobalGameManager
{
public:
    enum
    {
        kAreaCount = kNavMeshMaxAreas,
        kAreasMetaFlags = 0x800
    };

    explicit NavMeshAreas(MemLabelId label) : GlobalGameManager(label) {}
    ~NavMeshAreas() override;

    void AwakeAfterLoad(AwakeFromLoadMode) override {}
    void CheckConsistency() override {}
    // "Walkable", "Not Walkable" and "Jump" (cost 2); every cost 1 but Jump's.
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kNavMeshAreasClassID; }
    ZOLVA_TRANSFER_SLOTS

    // The cost of area index; an index of 32 or more logs "Index out of bounds" and answers 0.
    float GetAreaCost(unsigned index) const;
    const NavMeshAreaData& GetArea(int index) const { return m_Areas[index]; }
    void SetArea(int index, const std::string& name, float cost);

    static const char* GetTypeString() { return "NavMeshAreas"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    NavMeshAreaData m_Areas[kAreaCount];
};

template<class TransferFunction>
void NavMeshAreas::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    // Reads go through a vector: a stored table of another length fills what it has (the rest
    // stays as it was) and loses what is beyond 32.
    std::vector<NavMeshAreaData> areas;
    if (!transfer.IsReading())
        areas.assign(m_Areas, m_Areas + kAreaCount);
    transfer.Transfer(areas, "areas", kAreasMetaFlags);
    bool read = transfer.IsReading();
    if constexpr (requires { transfer.DidReadLastProperty(); })
        read = transfer.DidReadLastProperty();
    if (read)
    {
        for (size_t i = 0; i < areas.size() && i < size_t(kAreaCount); ++i)
            m_Areas[i] = areas[i];
    }
    if (m_Areas[0].name == "Default")
        m_Areas[0].name = "Walkable";
}

// The manager of slot 15; null while none is loaded.
NavMeshAreas* GetNavMeshAreas();
