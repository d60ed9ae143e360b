#pragma once

#include <cstdint>

// A spatial hash of the crowd's agents and obstacles in x/z: each item is entered in every cell
// its box touches, and a query walks the cells nearest first.
class ProximityGrid
{
public:
    enum : uint16_t
    {
        kEmpty = 0xFFFF
    };

    ProximityGrid() = default;
    ~ProximityGrid();
    ProximityGrid(const ProximityGrid&) = delete;
    ProximityGrid& operator=(const ProximityGrid&) = delete;

    // At most 0xFFFF items. False, keeping the storage it had, when an allocation fails.
    bool Init(int maxItems);
    void Clear(float cellWidth, float cellHeight);
    void AddItem(uint16_t id, float minX, float minZ, float maxX, float maxZ);
    // The ids of the items in the cells the box touches, nearest cells first, each once.
    int QueryItems(float minX, float minZ, float maxX, float maxZ, uint16_t* ids, int maxIds) const;

    int itemCount() const { return m_ItemCount; }
    int maxItems() const { return m_MaxItems; }
    int bucketCount() const { return m_BucketCount; }

private:
    struct Item
    {
        uint16_t id;
        uint16_t next;
        int16_t cellX;
        int16_t cellY;
    };

    int Bucket(int x, int y) const;

    float m_InvCellWidth = 1.0f;
    float m_InvCellHeight = 1.0f;
    Item* m_Items = nullptr;
    int m_ItemCount = 0;
    int m_MaxItems = 0;
    uint16_t* m_Buckets = nullptr;
    int m_BucketCount = 0;
    int m_BoundsMinX = 0xFFFF;
    int m_BoundsMinY = 0xFFFF;
    int m_BoundsMaxX = -0xFFFF;
    int m_BoundsMaxY = -0xFFFF;
};
