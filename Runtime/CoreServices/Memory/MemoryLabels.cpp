/*
 * Builds the table of label names from the same list that makes the enum, so both share one order.
 */
#include "Runtime/CoreServices/Memory/MemoryLabels.h"

namespace
{
const char* const kMemLabelNames[kMemLabelCount] = {
#define ZOLVA_MEM_LABEL(name) #name,
#include "Runtime/CoreServices/Memory/MemoryLabels.def"
#undef ZOLVA_MEM_LABEL
};
}

const char* GetMemLabelName(MemLabelId label)
{
    if (label < 0 || label >= kMemLabelCount)
        return "Custom";
    return kMemLabelNames[label];
}
