#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Navigation/NavMeshTypes.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

enum
{
    kNavMeshDataClassID = 238
};

// One baked tile: a whole tile blob, or nothing. The bytes stay 16-byte aligned, since the mesh
// reads them in place.
struct NavMeshTileData
{
    NavMeshTileData() = default;

    dynamic_array<uint8_t> m_MeshData;

    static const char* GetTypeString() { return "NavMeshTileData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A terrain whose heights refine the mesh.
struct HeightmapData
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    PPtr<Object> terrainData;

    static const char* GetTypeString() { return "HeightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(terrainData, "terrainData");
    }
};

// A node of a height mesh's tree: i >= 0 is a leaf of triangles i .. i + n - 1, i < 0 an inner node
// whose subtree ends -i nodes further on.
struct HeightMeshBVNode
{
    Vector3f min = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f max = Vector3f(0.0f, 0.0f, 0.0f);
    int32_t i = 0;
    int32_t n = 0;

    static const char* GetTypeString() { return "HeightMeshBVNode"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min");
        transfer.Transfer(max, "max");
        transfer.Transfer(i, "i");
        transfer.Transfer(n, "n");
    }
};

// A triangle mesh of the walkable ground, three indices a triangle.
struct HeightMeshData
{
    HeightMeshData() = default;

    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<int32_t> m_Indices;
    dynamic_array<HeightMeshBVNode> m_Nodes;
    AABB m_Bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

    static const char* GetTypeString() { return "HeightMeshData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_Indices, "m_Indices");
        transfer.Transfer(m_Bounds, "m_Bounds");
        transfer.Transfer(m_Nodes, "m_Nodes");
    }
};

// An off-mesh link the bake made; 32 bytes without padding.
struct AutoOffMeshLinkData
{
    Vector3f m_Start = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_End = Vector3f(0.0f, 0.0f, 0.0f);
    float m_Radius = 0.0f;
    uint16_t m_LinkType = 0;
    uint8_t m_Area = 0;
    // Bit 0: usable both ways.
    uint8_t m_LinkDirection = 0;

    static const char* GetTypeString() { return "AutoOffMeshLinkData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_End, "m_End");
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_LinkType, "m_LinkType");
        transfer.Transfer(m_Area, "m_Area");
        transfer.Transfer(m_LinkDirection, "m_LinkDirection");
    }
};
static_assert(sizeof(AutoOffMeshLinkData) == 32, "the link record has no padding");

// A scene's baked navigation: its tile blobs, the bake parameters, the height data of the height
// query and the automatic off-mesh links. It does not enter the mesh by itself; the navigation
// manager reads its blobs and height data in place while they are loaded, and nothing changes them
// at run time.
class NavMeshData : public NamedObject
{
public:
    explicit NavMeshData(MemLabelId label) : NamedObject(label) {}
    ~NavMeshData() override;

    void AwakeAfterLoad(AwakeFromLoadMode) override {}
    // Its surfaces leave the navigation mesh, which reads the blobs in place.
    void CleanupBeforeDestroy() override;
    int GetClassIDVirtual() const override { return kNavMeshDataClassID; }
    ZOLVA_TRANSFER_SLOTS

    const NavMeshParams& GetNavMeshParams() const { return m_NavMeshParams; }
    void SetNavMeshParams(const NavMeshParams& params) { m_NavMeshParams = params; }
    std::vector<NavMeshTileData>& GetNavMeshTiles() { return m_NavMeshTiles; }
    dynamic_array<HeightmapData>& GetHeightmaps() { return m_Heightmaps; }
    std::vector<HeightMeshData>& GetHeightMeshes() { return m_HeightMeshes; }
    std::vector<AutoOffMeshLinkData>& GetOffMeshLinks() { return m_OffMeshLinks; }

    static const char* GetTypeString() { return "NavMeshData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    // Tile blobs of a file of the other byte order, turned into this machine's.
    void ConvertSwappedTiles();

    NavMeshParams m_NavMeshParams = {};
    std::vector<NavMeshTileData> m_NavMeshTiles;
    dynamic_array<HeightmapData> m_Heightmaps;
    std::vector<HeightMeshData> m_HeightMeshes;
    std::vector<AutoOffMeshLinkData> m_OffMeshLinks;
};

// Keeps blob bytes 16-byte aligned: a borrowed or misaligned view becomes an owned copy.
void AlignNavMeshTileBytes(dynamic_array<uint8_t>& bytes);

template<class TransferFunction>
void NavMeshTileData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_MeshData, "m_MeshData");
    transfer.Align();
    if (transfer.IsReading())
        AlignNavMeshTileBytes(m_MeshData);
}

template<class TransferFunction>
void NavMeshData::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_NavMeshTiles, "m_NavMeshTiles");
    if (transfer.IsReading() && (transfer.GetFlags() & 0x200) != 0)
        ConvertSwappedTiles();
    transfer.Transfer(m_NavMeshParams, "m_NavMeshParams");
    transfer.Transfer(m_Heightmaps, "m_Heightmaps");
    transfer.Transfer(m_HeightMeshes, "m_HeightMeshes");
    transfer.Transfer(m_OffMeshLinks, "m_OffMeshLinks");
}
