#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/ObjectModel/InstanceID.h"

// Maps the instance ID of one visited reference, with its field's effective meta flags, to an
// instance ID; the reference remap pass calls it for every object reference.
class GenerateIDFunctor
{
public:
    virtual InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

// The clone's table of (old instance ID, new instance ID): a listed ID gets its new ID, any
// other is answered unchanged, whatever the meta flags.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    using Table = std::vector<std::pair<InstanceID, InstanceID>>;

    // Sorts the pairs by old ID.
    explicit RemapFunctorTempRemapTable(Table table);
    InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t metaFlags) override;

private:
    Table m_Table;
};
