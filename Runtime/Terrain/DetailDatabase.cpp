#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Terrain/TerrainData.h"

void DetailDatabase::DropInconsistentPatches()
{
    bool consistent = m_PatchCount >= 0 && m_PatchSamples >= 0 &&
                      uint64_t(m_Patches.size()) == uint64_t(m_PatchCount) * uint64_t(m_PatchCount);
    const uint64_t samples = uint64_t(m_PatchSamples) * uint64_t(m_PatchSamples);
    for (size_t i = 0; consistent && i < m_Patches.size(); ++i)
        consistent = uint64_t(m_Patches[i].numberOfObjects.size()) == uint64_t(m_Patches[i].layerIndices.size()) * samples;
    if (consistent)
        return;
    ErrorStringObjectMsg(m_Owner != nullptr ? m_Owner->GetInstanceID() : 0,
                         "The detail patches of terrain data '%s' do not match its %d x %d patch grid of %d samples; "
                         "they are dropped",
                         m_Owner != nullptr ? m_Owner->GetName() : "", int(m_PatchCount), int(m_PatchCount),
                         int(m_PatchSamples));
    m_Patches.clear();
    m_Patches.shrink_to_fit();
    m_PatchCount = 0;
}
