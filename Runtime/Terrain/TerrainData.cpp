/*
 * Holds the terrain asset's lifecycle and its list of users. Loading and destruction run the
 * embedded databases through their steps in a fixed order and tell the users through NotifyUsers.
 * AddUser, RemoveUser and HasUser share one array of instance IDs, which must stay sorted because
 * all three search it by bisection.
 */
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Terrain/Terrain.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(TerrainData)

namespace
{
int32_t UserID(GameObject* user)
{
    return user != nullptr ? user->GetInstanceID() : 0;
}

void NothingToDo() {}
} // namespace

// The detail database is handed the address of the tree database. Members are constructed in the
// order the class declares them, so m_TreeDatabase must stay declared before m_DetailDatabase.
TerrainData::TerrainData(MemLabelId label)
    : NamedObject(label),
      m_SplatDatabase(this),
      m_TreeDatabase(this),
      m_DetailDatabase(this, &m_TreeDatabase),
      m_Heightmap(this),
      m_Users(kMemTerrain)
{
}

TerrainData::~TerrainData() = default;

void TerrainData::CleanupBeforeDestroy()
{
    // Users are told first, while the databases still hold their contents; the base maps, trees
    // and detail atlas go only afterwards.
    NotifyUsers(kTerrainChangedWillBeDestroyed);
    m_SplatDatabase.DestroyBaseMaps();
    m_TreeDatabase.Cleanup();
    m_DetailDatabase.DestroyAtlas();
    NamedObject::CleanupBeforeDestroy();
}

void TerrainData::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    m_SplatDatabase.AwakeAfterLoad();
    m_DetailDatabase.AwakeAfterLoad();
    m_TreeDatabase.RefreshPrototypes();
    // Users hear of the load only after the splat, detail and tree databases have been brought up
    // to date, so a handler that reads them finds the loaded state.
    NotifyUsers(kTerrainChangedFlushEverything);
    m_Heightmap.RefreshPhysics();
}

void TerrainData::AwakeOnLoadingThread()
{
    NamedObject::AwakeOnLoadingThread();
    m_SplatDatabase.AwakeOnLoadingThread();
    m_DetailDatabase.AwakeOnLoadingThread();
}

void TerrainData::CheckConsistency()
{
    NamedObject::CheckConsistency();
    m_TreeDatabase.ValidateTrees();
    m_DetailDatabase.RemoveInvalidLayers();
}

void TerrainData::AddUser(GameObject* user)
{
    const int32_t id = UserID(user);
    // lower_bound gives the place that keeps the array sorted. With users {4, 9}, adding 7 lands
    // on 9 and yields {4, 7, 9}; adding 9 lands on itself and changes nothing, so an ID is held
    // once however often it is added.
    int32_t* position = std::lower_bound(m_Users.begin(), m_Users.end(), id);
    if (position == m_Users.end() || *position != id)
        m_Users.insert(position, id);
}

bool TerrainData::RemoveUser(GameObject* user)
{
    const int32_t id = UserID(user);
    int32_t* position = std::lower_bound(m_Users.begin(), m_Users.end(), id);
    if (position == m_Users.end() || *position != id)
        return false;
    m_Users.erase(position);
    return true;
}

bool TerrainData::HasUser(GameObject* user) const
{
    return std::binary_search(m_Users.begin(), m_Users.end(), UserID(user));
}

void TerrainData::NotifyUsers(int flags)
{
    // A handler may add or remove users meanwhile; the walk covers the users of its start.
    const dynamic_array<int32_t> users(m_Users);
    for (int32_t id : users)
    {
        // An ID that no longer resolves is skipped but stays in m_Users; only RemoveUser takes it
        // out.
        GameObject* user = PPtr<GameObject>(id).Resolve();
        if (user == nullptr)
            continue;
        // The Terrain component, if the object has one, is called directly before the message goes
        // out, so other handlers run after the terrain itself has reacted.
        if (Terrain* terrain = static_cast<Terrain*>(user->QueryComponentByType(kTerrainClassID)))
            terrain->OnTerrainChanged(flags);
        MessageArgument argument = MessageArgument::Int(flags);
        user->SendMessageAny(kTerrainChanged, argument);
    }
}

void TerrainData::RegisterClass()
{
    // The base class needs its record before this class names it as parent, so it is registered
    // here if nothing has done so yet.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kTerrainDataClassID, kNamedObjectClassID, "TerrainData", sizeof(TerrainData),
                          &Object::ProduceHelper<TerrainData>, false);
}

void TerrainData::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kTerrainDataClassID, &TerrainData::RegisterClass, &NothingToDo, nullptr, &NothingToDo);
}
