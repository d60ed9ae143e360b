#pragma once

#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Serialization/SerializeTraits.h"

// A map stored as "map" whose pairs stay in stored order, duplicates included.
template<class Key, class Value>
struct StoredOrderMap : std::vector<std::pair<Key, Value>>
{
};

template<class Key, class Value>
struct IsSerializedAssociative<StoredOrderMap<Key, Value>> : std::true_type
{};
template<class Key, class Value>
struct IsSerializedMap<StoredOrderMap<Key, Value>> : std::true_type
{};
