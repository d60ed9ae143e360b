/*
 * Makes and caches the index data for drawing one terrain patch, with one variant for each
 * combination of full and stitched edges. BuildPatchIndexList assembles a variant from parts that
 * meet without overlapping: strips along the stitched edges, small corner pieces and a regular
 * grid for the rest. GetPatchIndexList turns that triangle list into a 16-bit strip on the first
 * request and answers later ones from the shared table. The start-up callback must have filled the
 * table before the first request.
 */
#include "Runtime/Terrain/PatchIndexLists.h"

#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Meshes/VertexData/TriangleStrips.h"

namespace
{
// Null indices mark an entry whose strip has not been built yet; GetPatchIndexList tests for that
// and then fills both fields.
struct PatchIndexList
{
    uint32_t count;
    uint16_t* indices;
};

constexpr uint32_t kMaskCount = 16;
// The longest list is that of mask 15, where 16 x 16 cells of two triangles make 1536 indices.
// ListWriter does no bounds check, so changed patterns must still fit.
constexpr uint32_t kMaxIndices = 1734;
PatchIndexList* s_Lists[kMaskCount] = {};

// Hand-laid triangles for the part of a patch corner that the grid loop and the edge strips leave
// open. There is no variant for two full edges, since the grid then reaches into the corner
// itself.
struct Corner
{
    // (x, z) of each vertex of up to four triangles.
    int bothClear[4][3][2];
    // Used when the x edge is full and the z edge stitched: at corner (0, 0) vertex (0, 1)
    // appears, but (1, 0) does not.
    int onlyXEdge[3][3][2];
    int onlyZEdge[3][3][2];
    // The mask bits of the two edges that meet at this corner, such as 1 and 8 at (0, 0).
    uint32_t xBit, zBit;
};

// In emission order: (0, 16), (16, 16), (0, 0), (16, 0).
const Corner kCorners[4] = {
    {{{{0, 14}, {1, 15}, {1, 14}}, {{1, 15}, {2, 16}, {2, 15}}, {{0, 16}, {1, 15}, {0, 14}}, {{2, 16}, {1, 15}, {0, 16}}},
     {{{0, 16}, {1, 15}, {0, 15}}, {{1, 15}, {2, 16}, {2, 15}}, {{2, 16}, {1, 15}, {0, 16}}},
     {{{1, 15}, {1, 14}, {0, 14}}, {{0, 16}, {1, 15}, {0, 14}}, {{1, 15}, {0, 16}, {1, 16}}},
     1,
     4},
    {{{{15, 15}, {16, 14}, {15, 14}}, {{14, 16}, {15, 15}, {14, 15}}, {{15, 15}, {16, 16}, {16, 14}}, {{15, 15}, {14, 16}, {16, 16}}},
     {{{15, 15}, {16, 16}, {16, 15}}, {{14, 16}, {15, 15}, {14, 15}}, {{15, 15}, {14, 16}, {16, 16}}},
     {{{15, 14}, {15, 15}, {16, 14}}, {{15, 15}, {16, 16}, {16, 14}}, {{16, 16}, {15, 15}, {15, 16}}},
     2,
     4},
    {{{{1, 1}, {0, 2}, {1, 2}}, {{2, 0}, {1, 1}, {2, 1}}, {{1, 1}, {0, 0}, {0, 2}}, {{1, 1}, {2, 0}, {0, 0}}},
     {{{1, 1}, {0, 0}, {0, 1}}, {{2, 0}, {1, 1}, {2, 1}}, {{1, 1}, {2, 0}, {0, 0}}},
     {{{1, 2}, {1, 1}, {0, 2}}, {{1, 1}, {0, 0}, {0, 2}}, {{0, 0}, {1, 1}, {1, 0}}},
     1,
     8},
    {{{{16, 2}, {15, 1}, {15, 2}}, {{15, 1}, {14, 0}, {14, 1}}, {{16, 0}, {15, 1}, {16, 2}}, {{14, 0}, {15, 1}, {16, 0}}},
     {{{16, 0}, {15, 1}, {16, 1}}, {{15, 1}, {14, 0}, {14, 1}}, {{14, 0}, {15, 1}, {16, 0}}},
     {{{15, 1}, {15, 2}, {16, 2}}, {{16, 0}, {15, 1}, {16, 2}}, {{15, 1}, {16, 0}, {15, 0}}},
     2,
     8},
};

class ListWriter
{
public:
    explicit ListWriter(uint32_t* indices) : m_Indices(indices) {}
    void Triangle(int x0, int z0, int x1, int z1, int x2, int z2)
    {
        m_Indices[m_Count++] = uint32_t(17 * x0 + z0);
        m_Indices[m_Count++] = uint32_t(17 * x1 + z1);
        m_Indices[m_Count++] = uint32_t(17 * x2 + z2);
    }
    template<size_t N>
    void Triangles(const int (&triangles)[N][3][2])
    {
        for (const auto& t : triangles)
            Triangle(t[0][0], t[0][1], t[1][0], t[1][1], t[2][0], t[2][1]);
    }
    uint32_t GetCount() const { return m_Count; }

private:
    uint32_t* m_Indices;
    uint32_t m_Count = 0;
};

// Each step spans two cells with three triangles and skips the odd edge vertex between them: for
// bit 1 and t = 2 the outer triangle is (0, 2), (0, 4), (1, 3), so (0, 3) is unused. The steps
// cover 2 to 14; the corner pieces take both ends.
void WriteStitchedEdge(ListWriter& list, uint32_t bit)
{
    for (int t = 2; t <= 12; t += 2)
    {
        switch (bit)
        {
            case 1:
                list.Triangle(1, t, 0, t, 1, t + 1);
                list.Triangle(0, t, 0, t + 2, 1, t + 1);
                list.Triangle(0, t + 2, 1, t + 2, 1, t + 1);
                break;
            case 2:
                list.Triangle(15, t, 15, t + 1, 16, t);
                list.Triangle(16, t, 15, t + 1, 16, t + 2);
                list.Triangle(16, t + 2, 15, t + 1, 15, t + 2);
                break;
            case 4:
                list.Triangle(t, 16, t + 1, 15, t, 15);
                list.Triangle(t + 1, 15, t, 16, t + 2, 16);
                list.Triangle(t + 2, 16, t + 2, 15, t + 1, 15);
                break;
            default:
                list.Triangle(t, 0, t, 1, t + 1, 1);
                list.Triangle(t + 1, 1, t + 2, 0, t, 0);
                list.Triangle(t + 2, 0, t + 1, 1, t + 2, 1);
                break;
        }
    }
}
} // namespace

uint32_t* BuildPatchIndexList(uint32_t mask, uint32_t& count)
{
    uint32_t* indices = static_cast<uint32_t*>(
        AllocateWithLabel(kMaxIndices * sizeof(uint32_t), 16, kMemVertexData, kAllocateOptionNone, __FILE__, __LINE__));
    ListWriter list(indices);
    for (uint32_t bit : {1u, 2u, 4u, 8u})
    {
        if ((mask & bit) == 0)
            WriteStitchedEdge(list, bit);
    }
    for (const Corner& corner : kCorners)
    {
        const bool xFull = (mask & corner.xBit) != 0, zFull = (mask & corner.zBit) != 0;
        // Triangles added here would cover the same cells as the grid loop below.
        if (xFull && zFull)
            continue;
        if (!xFull && !zFull)
            list.Triangles(corner.bothClear);
        else if (xFull)
            list.Triangles(corner.onlyXEdge);
        else
            list.Triangles(corner.onlyZEdge);
    }
    // A stitched edge takes the outermost row of cells away from the grid. Mask 1 gives x from 0
    // to 14 and z from 1 to 14, so 15 x 14 cells.
    const int xStart = (mask & 1) ? 0 : 1, xEnd = (mask & 2) ? 16 : 15;
    const int zStart = (mask & 8) ? 0 : 1, zEnd = (mask & 4) ? 16 : 15;
    for (int z = zStart; z < zEnd; ++z)
    {
        for (int x = xStart; x < xEnd; ++x)
        {
            list.Triangle(x, z, x, z + 1, x + 1, z + 1);
            list.Triangle(x, z, x + 1, z + 1, x + 1, z);
        }
    }
    count = list.GetCount();
    return indices;
}

const uint16_t* GetPatchIndexList(uint32_t mask, uint32_t& count)
{
    // The table slot is dereferenced unchecked, so this must not run before start-up or after
    // clean-up.
    PatchIndexList& entry = *s_Lists[mask & 15];
    if (entry.indices == nullptr)
    {
        uint32_t listCount = 0;
        uint32_t* list = BuildPatchIndexList(mask & 15, listCount);
        std::vector<uint32_t> strip;
        Stripify(list, listCount, strip);
        FreeWithLabel(list, kMemVertexData);
        entry.indices = static_cast<uint16_t*>(
            AllocateWithLabel(strip.size() * sizeof(uint16_t), 16, kMemVertexData, kAllocateOptionNone, __FILE__, __LINE__));
        // The last vertex, (16, 16), has the number 17 * 16 + 16 = 288, so 16 bits hold every
        // vertex.
        for (size_t i = 0; i < strip.size(); ++i)
            entry.indices[i] = uint16_t(strip[i]);
        entry.count = uint32_t(strip.size());
    }
    count = entry.count;
    return entry.indices;
}

void InitializePatchIndexLists(void*)
{
    for (PatchIndexList*& entry : s_Lists)
        entry = ZOLVA_NEW(PatchIndexList, kMemDefault)(PatchIndexList{0, nullptr});
}

void CleanupPatchIndexLists(void*)
{
    for (PatchIndexList*& entry : s_Lists)
    {
        if (entry == nullptr)
            continue;
        FreeWithLabel(entry->indices, kMemVertexData);
        ZOLVA_DELETE(entry, kMemDefault);
        // The loop variable refers to the table slot itself, so a second clean-up skips it and a
        // new start-up can fill it.
        entry = nullptr;
    }
}

namespace
{
RuntimeInitCallbacks::Registration s_PatchIndexListsInit(&InitializePatchIndexLists, &CleanupPatchIndexLists, 0);
} // namespace
