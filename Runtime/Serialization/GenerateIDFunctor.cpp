/*
 * Sorts the table once in the constructor, so each later lookup is a binary search rather than a
 * scan.
 */
#include "Runtime/Serialization/GenerateIDFunctor.h"

#include <algorithm>

RemapFunctorTempRemapTable::RemapFunctorTempRemapTable(Table table) : m_Table(std::move(table))
{
    std::sort(m_Table.begin(), m_Table.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

InstanceID RemapFunctorTempRemapTable::GenerateInstanceID(InstanceID instanceID, uint32_t)
{
    auto found = std::lower_bound(m_Table.begin(), m_Table.end(), instanceID,
                                  [](const auto& entry, InstanceID id) { return entry.first < id; });
    // The search may land on a larger key, hence the equality test: with keys 4 and 8, looking up
    // 6 finds 8.
    return found != m_Table.end() && found->first == instanceID ? found->second : instanceID;
}
