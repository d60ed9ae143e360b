#pragma once

#include <cstdint>
#include <vector>

#include "Platform/OcclusionKit/OcclusionKit.h"

// Writes occlusion data in the kit's format from cells, objects and gates given as they are (no
// geometry is analysed). Objects and gates are numbered in the order they are added.
class OcclusionKitBuilder
{
public:
    // Returns the cell's index.
    int AddCell(const OcclusionKitBox& box);
    void AddObject(const OcclusionKitBox& box, int cell, int userId);
    void AddGate(int cellA, int cellB, const OcclusionKitBox& portal, int userId);

    // The data block; an older version number writes the same layout under that number.
    std::vector<uint8_t> Build(uint32_t version = kOcclusionKitVersion) const;

private:
    std::vector<OcclusionKitBox> m_Cells;
    std::vector<OcclusionKitObject> m_Objects;
    std::vector<OcclusionKitGate> m_Gates;
};
