/*
 * Gathers records in three vectors and lays them out behind a header in one block, without
 * checking boxes or cell numbers; OcclusionKitValidate is where bad ones are refused.
 */
#include "Platform/OcclusionKit/OcclusionKitBuilder.h"

#include <cstring>

int OcclusionKitBuilder::AddCell(const OcclusionKitBox& box)
{
    m_Cells.push_back(box);
    return int(m_Cells.size()) - 1;
}

void OcclusionKitBuilder::AddObject(const OcclusionKitBox& box, int cell, int userId)
{
    m_Objects.push_back(OcclusionKitObject{box, cell, userId});
}

void OcclusionKitBuilder::AddGate(int cellA, int cellB, const OcclusionKitBox& portal, int userId)
{
    m_Gates.push_back(OcclusionKitGate{{cellA, cellB}, portal, userId});
}

std::vector<uint8_t> OcclusionKitBuilder::Build(uint32_t version) const
{
    OcclusionKitHeader header{};
    header.magic = kOcclusionKitMagic;
    header.version = version;
    header.cellCount = uint32_t(m_Cells.size());
    header.objectCount = uint32_t(m_Objects.size());
    header.gateCount = uint32_t(m_Gates.size());
    header.cellOffset = sizeof(OcclusionKitHeader);
    // Sections follow each other without padding. Three cells, three objects and two gates put the
    // cells at 40, the objects at 40 + 72 = 112 and the gates at 112 + 96 = 208, for a total of
    // 208 + 72 = 280.
    header.objectOffset = header.cellOffset + uint32_t(m_Cells.size() * sizeof(OcclusionKitBox));
    header.gateOffset = header.objectOffset + uint32_t(m_Objects.size() * sizeof(OcclusionKitObject));
    header.totalSize = header.gateOffset + uint32_t(m_Gates.size() * sizeof(OcclusionKitGate));

    std::vector<uint8_t> bytes(header.totalSize);
    std::memcpy(bytes.data(), &header, sizeof(header));
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!m_Cells.empty())
        std::memcpy(bytes.data() + header.cellOffset, m_Cells.data(), m_Cells.size() * sizeof(OcclusionKitBox));
    if (!m_Objects.empty())
        std::memcpy(bytes.data() + header.objectOffset, m_Objects.data(), m_Objects.size() * sizeof(OcclusionKitObject));
    if (!m_Gates.empty())
        std::memcpy(bytes.data() + header.gateOffset, m_Gates.data(), m_Gates.size() * sizeof(OcclusionKitGate));
    return bytes;
}
