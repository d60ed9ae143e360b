/*
 * Reads named values out of the records' raw header bytes and frees records with their buffers.
 * Each getter decodes fixed offsets on every call, and nothing is cached or range-checked, so
 * callers get the numbers exactly as the file held them.
 */
#include "Platform/GIKit/GIKitRecords.h"

#include <cstring>

#include "Platform/GIKit/GIKitMemory.h"

namespace GIKit
{
namespace
{
// memcpy avoids an unaligned or wrongly typed read from the byte array. offset + 4 must stay
// within the header.
int32_t ReadInt32(const uint8_t* header, int offset)
{
    int32_t value;
    memcpy(&value, header + offset, sizeof(value));
    return value;
}

Guid ReadGuid(const uint8_t* header)
{
    Guid guid;
    memcpy(&guid.a, header, 8);
    memcpy(&guid.b, header + 8, 8);
    return guid;
}
} // namespace

Guid GetSystemGuid(const SystemCore& core)
{
    return ReadGuid(core.header);
}

Guid GetProbeSetGuid(const ProbeSetCore& core)
{
    return ReadGuid(core.header);
}

int32_t GetEnvironmentResolution(const SystemCore& core)
{
    return ReadInt32(core.header, 16);
}

int32_t GetEnvironmentResolution(const ProbeSetCore& core)
{
    return ReadInt32(core.header, 16);
}

int32_t GetProbeCount(const ProbeSetCore& core)
{
    // Offset 20 holds the output width in a system's header, so the two layouts are not
    // interchangeable.
    return ReadInt32(core.header, 20);
}

void GetOutputSize(const SystemCore& core, int32_t& width, int32_t& height)
{
    width = ReadInt32(core.header, 20);
    height = ReadInt32(core.header, 24);
}

void GetAlbedoTextureSize(const SystemCore& core, int32_t& width, int32_t& height)
{
    width = ReadInt32(core.header, 28);
    height = ReadInt32(core.header, 32);
}

void GetTextureAlbedoSize(const AlbedoWorkspace& workspace, int32_t& width, int32_t& height)
{
    width = ReadInt32(workspace.header, 0);
    height = ReadInt32(workspace.header, 4);
}

template<class Record>
void FreeRecord(Record* record)
{
    if (record == nullptr)
        return;
    // Buffers go first because their pointers live in the record. Blocks without a buffer hold
    // null, which Free ignores.
    for (DataBlock& block : record->blocks)
        Free(block.data, __FILE__, __LINE__, "GIKit data block");
    Free(record, __FILE__, __LINE__, "GIKit record");
}

// The template's body is visible only here, so a new record type needs its own line or its callers
// won't link.
template void FreeRecord(SystemCore*);
template void FreeRecord(InputWorkspace*);
template void FreeRecord(AlbedoWorkspace*);
template void FreeRecord(ProbeSetCore*);
} // namespace GIKit
