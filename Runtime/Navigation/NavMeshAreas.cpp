/*
 * Fills and serves the area table. SetDefaults writes the starting names and costs, GetAreaCost
 * and SetArea work on single entries, and GetNavMeshAreas fetches the manager from its slot.
 * RegisterClass is handed to Object as a callback by InstallClassCallbacks.
 */
#include "Runtime/Navigation/NavMeshAreas.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(NavMeshAreas)

NavMeshAreas::~NavMeshAreas() = default;

void NavMeshAreas::SetDefaults()
{
    // Must come before Jump's cost is set, or it would put that back to 1. Names from index 3 on
    // are not touched.
    for (NavMeshAreaData& area : m_Areas)
        area.cost = 1.0f;
    m_Areas[0].name = "Walkable";
    m_Areas[1].name = "Not Walkable";
    m_Areas[2].name = "Jump";
    m_Areas[2].cost = 2.0f;
}

float NavMeshAreas::GetAreaCost(unsigned index) const
{
    // Being unsigned, an index of -1 arrives as 4294967295 and is caught here too.
    if (index >= unsigned(kAreaCount))
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    return m_Areas[index].cost;
}

void NavMeshAreas::SetArea(int index, const std::string& name, float cost)
{
    m_Areas[index].name = name;
    m_Areas[index].cost = cost;
}

void NavMeshAreas::RegisterClass()
{
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kNavMeshAreasClassID, kGlobalGameManagerClassID, "NavMeshAreas", sizeof(NavMeshAreas),
                          &Object::ProduceHelper<NavMeshAreas>, false);
}

void NavMeshAreas::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kNavMeshAreasClassID, &NavMeshAreas::RegisterClass, nullptr, nullptr, nullptr);
}

NavMeshAreas* GetNavMeshAreas()
{
    return static_cast<NavMeshAreas*>(GetGameManagerAt(kGameManagerSlotNavMeshAreas));
}
