/*
 * Finds which agents or obstacles lie near a box on the ground by cutting x/z into cells that are
 * hashed into buckets. After Init, Clear sets the cell size and empties the grid, AddItem enters
 * boxes and QueryItems reads them back. Stored cells depend on the cell size, so changing it means
 * adding everything again. Each bucket heads a chain of entries linked by 16-bit indices into one
 * fixed array, and the bounds of the cells used let a query skip empty ground.
 */
#include "Runtime/Navigation/Crowd/ProximityGrid.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Navigation/NavMemory.h"

namespace
{
// Cells are stored in 16 bits: a coordinate beyond that range is held at its edge rather than
// wrapped into another cell.
int CellOf(float value)
{
    // Flooring keeps the cells equally wide across 0: -0.5 falls in cell -1, where the cast alone
    // would give 0.
    return int(std::clamp(std::floor(value), -32768.0f, 32767.0f));
}
} // namespace

ProximityGrid::~ProximityGrid()
{
    navFree(m_Items);
    navFree(m_Buckets);
}

bool ProximityGrid::Init(int maxItems)
{
    // The cap keeps the highest entry index at 0xFFFE, so that no index equals kEmpty.
    maxItems = std::clamp(maxItems, 0, 0xFFFF);
    int bucketCount = 1;
    // A power of two lets Bucket mask instead of divide: 100 items give 128 buckets.
    while (bucketCount < maxItems)
        bucketCount <<= 1;
    uint16_t* buckets = static_cast<uint16_t*>(navAlloc(sizeof(uint16_t) * size_t(bucketCount)));
    Item* items = static_cast<Item*>(navAlloc(sizeof(Item) * size_t(std::max(maxItems, 1))));
    if (buckets == nullptr || items == nullptr)
    {
        navFree(buckets);
        navFree(items);
        return false;
    }
    navFree(m_Items);
    navFree(m_Buckets);
    m_Items = items;
    m_Buckets = buckets;
    m_MaxItems = maxItems;
    m_BucketCount = bucketCount;
    Clear(1.0f, 1.0f);
    return true;
}

void ProximityGrid::Clear(float cellWidth, float cellHeight)
{
    std::fill(m_Buckets, m_Buckets + m_BucketCount, uint16_t(kEmpty));
    m_ItemCount = 0;
    // Inverted bounds let the first item set all four, and leave a query of an empty grid with no
    // cell to visit.
    m_BoundsMinX = m_BoundsMinY = 0xFFFF;
    m_BoundsMaxX = m_BoundsMaxY = -0xFFFF;
    m_InvCellWidth = 1.0f / cellWidth;
    m_InvCellHeight = 1.0f / cellHeight;
}

int ProximityGrid::Bucket(int x, int y) const
{
    // Different cells can share a bucket, so whoever walks a chain must compare cellX and cellY.
    const uint32_t hash = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
    return int(hash & uint32_t(m_BucketCount - 1));
}

void ProximityGrid::AddItem(uint16_t id, float minX, float minZ, float maxX, float maxZ)
{
    const int firstX = CellOf(minX * m_InvCellWidth), lastX = CellOf(maxX * m_InvCellWidth);
    const int firstY = CellOf(minZ * m_InvCellHeight), lastY = CellOf(maxZ * m_InvCellHeight);
    m_BoundsMinX = std::min(m_BoundsMinX, firstX);
    m_BoundsMaxX = std::max(m_BoundsMaxX, lastX);
    m_BoundsMinY = std::min(m_BoundsMinY, firstY);
    m_BoundsMaxY = std::max(m_BoundsMaxY, lastY);
    for (int y = firstY; y <= lastY; ++y)
    {
        for (int x = firstX; x <= lastX; ++x)
        {
            // Capacity counts entries, not ids: a box over 2 x 3 cells takes six. Once it is used
            // up, the box's remaining cells are left out.
            if (m_ItemCount >= m_MaxItems)
                return;
            const int bucket = Bucket(x, y);
            m_Items[m_ItemCount] = Item{id, m_Buckets[bucket], int16_t(x), int16_t(y)};
            m_Buckets[bucket] = uint16_t(m_ItemCount);
            ++m_ItemCount;
        }
    }
}

int ProximityGrid::QueryItems(float minX, float minZ, float maxX, float maxZ, uint16_t* ids, int maxIds) const
{
    const int firstX = std::max(CellOf(minX * m_InvCellWidth), m_BoundsMinX);
    const int firstY = std::max(CellOf(minZ * m_InvCellHeight), m_BoundsMinY);
    const int lastX = std::min(CellOf(maxX * m_InvCellWidth), m_BoundsMaxX);
    const int lastY = std::min(CellOf(maxZ * m_InvCellHeight), m_BoundsMaxY);
    // An empty grid, or a box beside everything in it, touches no cell.
    if (firstX > lastX || firstY > lastY || maxIds <= 0)
        return 0;

    int n = 0;
    if (firstX == lastX && firstY == lastY)
    {
        // One AddItem call enters its id once per cell, so a single cell needs no search for
        // duplicates.
        for (uint16_t i = m_Buckets[Bucket(firstX, firstY)]; i != kEmpty && n < maxIds; i = m_Items[i].next)
        {
            if (m_Items[i].cellX == firstX && m_Items[i].cellY == firstY)
                ids[n++] = m_Items[i].id;
        }
        return n;
    }

    // An odd side gives the square a middle cell: columns 0 to 3 give side 5 around centre 1,
    // covering -1 to 3. Cells outside the box are skipped below.
    const int side = std::max((lastX - firstX + 1) | 1, (lastY - firstY + 1) | 1);
    const int centreX = (firstX + lastX) >> 1, centreY = (firstY + lastY) >> 1;
    int dx = 0, dy = 0, stepX = 0, stepY = -1;
    for (int step = 0; step < side * side; ++step)
    {
        const int x = centreX + dx, y = centreY + dy;
        if (x >= firstX && x <= lastX && y >= firstY && y <= lastY)
        {
            for (uint16_t i = m_Buckets[Bucket(x, y)]; i != kEmpty; i = m_Items[i].next)
            {
                const Item& item = m_Items[i];
                if (item.cellX != x || item.cellY != y || std::find(ids, ids + n, item.id) != ids + n)
                    continue;
                ids[n++] = item.id;
                if (n >= maxIds)
                    return n;
            }
        }
        // The walk turns at ring corners: (0,0), (1,0), (1,1), (0,1), (-1,1) and on to (1,-1),
        // then steps out to (2,-1).
        if (dx == dy || (dx < 0 && dx == -dy) || (dx > 0 && dx == 1 - dy))
        {
            const int turned = -stepY;
            stepY = stepX;
            stepX = turned;
        }
        dx += stepX;
        dy += stepY;
    }
    return n;
}
