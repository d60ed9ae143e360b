#pragma once

#include <cstdint>

// Every allocation of the engine carries one of these labels. Numbers 0 to 109 are fixed
// (see MemoryLabels.def); numbers from 110 up are custom labels.
enum MemLabelIdentifier : int32_t
{
#define ZOLVA_MEM_LABEL(name) kMem##name##Id,
#include "Runtime/CoreServices/Memory/MemoryLabels.def"
#undef ZOLVA_MEM_LABEL
    kMemLabelCount,
    kMemFirstCustomLabel = kMemLabelCount
};

using MemLabelId = MemLabelIdentifier;

// Code passes these named labels, never literal numbers.
#define ZOLVA_MEM_LABEL(name) inline constexpr MemLabelId kMem##name = kMem##name##Id;
#include "Runtime/CoreServices/Memory/MemoryLabels.def"
#undef ZOLVA_MEM_LABEL

// The label's name as the out-of-memory report prints it; "Custom" above the fixed range.
const char* GetMemLabelName(MemLabelId label);
