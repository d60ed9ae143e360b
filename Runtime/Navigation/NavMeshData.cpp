/*
 * Looks after the tile blobs of a navigation mesh asset: it brings their storage into an owned,
 * 16-byte aligned form, swaps their byte order in place, and has the manager unload the data
 * before the object is destroyed.
 */
#include "Runtime/Navigation/NavMeshData.h"

#include <cstdint>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Navigation/NavMeshEndian.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(NavMeshData)

NavMeshData::~NavMeshData() = default;

void NavMeshData::CleanupBeforeDestroy()
{
    // Runs before the base cleanup, while this object is still whole for the manager; without a
    // manager there is nothing to unload.
    if (NavMeshManager* manager = GetNavMeshManager(); manager != nullptr)
        manager->UnloadData(*this);
    NamedObject::CleanupBeforeDestroy();
}

void AlignNavMeshTileBytes(dynamic_array<uint8_t>& bytes)
{
    // Empty arrays and those that already own aligned bytes are left alone; borrowed or misaligned
    // bytes are copied into a new array with the same memory label.
    if (bytes.empty() || (bytes.owns_data() && reinterpret_cast<uintptr_t>(bytes.data()) % 16 == 0))
        return;
    dynamic_array<uint8_t> owned(bytes.get_memory_label());
    owned.assign(bytes.data(), bytes.data() + bytes.size());
    bytes = std::move(owned);
}

void NavMeshData::ConvertSwappedTiles()
{
    for (NavMeshTileData& tile : m_NavMeshTiles)
    {
        dynamic_array<uint8_t>& data = tile.m_MeshData;
        if (data.empty())
            continue;
        // A blob that fails stays as it is; the mesh refuses it when it is added. One too large
        // for a tile's size fails both.
        const int size = data.size() <= size_t(INT32_MAX) ? int(data.size()) : -1;
        // The header goes first, but its failure does not skip the body, so one bad blob can log
        // both errors.
        if (!NavMeshHeaderSwapEndian(data.data(), size))
            ErrorString("!dtNavMeshHeaderSwapEndian (&data[0])");
        if (!NavMeshDataSwapEndian(data.data(), size))
            ErrorString("!dtNavMeshDataSwapEndian (&data[0], data.size ())");
    }
}

void NavMeshData::RegisterClass()
{
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kNavMeshDataClassID, kNamedObjectClassID, "NavMeshData", sizeof(NavMeshData), &Object::ProduceHelper<NavMeshData>,
                          false);
}

void NavMeshData::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kNavMeshDataClassID, &NavMeshData::RegisterClass, nullptr, nullptr, nullptr);
}
