#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/GIKit/GIKitBase.h"

// The records the precomputed GI data files hold, as the kit keeps them in memory. All numbers
// are little-endian in memory and in the files, so loading needs no byte-order conversion.
// A record and its block buffers are kit blocks (allocation hook); free them with FreeRecord.
namespace GIKit
{
// Every block file starts with this magic, then the record's version.
constexpr uint32_t kBlockFileMagic = 0xAD105174u;

// One data block of a record: two 16-bit fields (the second is the platform number of the data)
// and the length of the buffer; no buffer when the length is not positive.
struct DataBlock
{
    uint16_t field = 0;
    uint16_t platform = 0;
    int32_t length = 0;
    void* data = nullptr;
};

// A system's precomputed core ("rsc", version 32). Its 48-byte header keeps the system GUID at
// offset 0, the environment resolution (int32) at 16, the output width and height (int32) at
// 20 and 24 and the albedo-texture width and height (int32) at 28 and 32.
struct SystemCore
{
    static constexpr uint32_t kVersion = 32;
    static constexpr int kHeaderSize = 48;
    static constexpr int kBlockCount = 3;
    static constexpr size_t kAlignment = 8;
    uint8_t header[kHeaderSize] = {};
    DataBlock blocks[kBlockCount];
};

// A system's input workspace ("iws", version 15). Its 16-byte header keeps the system GUID.
struct InputWorkspace
{
    static constexpr uint32_t kVersion = 15;
    static constexpr int kHeaderSize = 16;
    static constexpr int kBlockCount = 6;
    static constexpr size_t kAlignment = 8;
    uint8_t header[kHeaderSize] = {};
    DataBlock blocks[kBlockCount];
};

// A system's texture-albedo workspace ("taw", version 3). Its 16-byte header keeps the albedo
// width and height (int32) at offsets 0 and 4.
struct AlbedoWorkspace
{
    static constexpr uint32_t kVersion = 3;
    static constexpr int kHeaderSize = 16;
    static constexpr int kBlockCount = 2;
    static constexpr size_t kAlignment = 8;
    uint8_t header[kHeaderSize] = {};
    DataBlock blocks[kBlockCount];
};

// A probe set's precomputed core ("rpc", version 27). Its 128-byte header keeps the probe-set
// GUID at offset 0, the environment resolution (int32) at 16 and the probe count (int32) at 20.
struct ProbeSetCore
{
    static constexpr uint32_t kVersion = 27;
    static constexpr int kHeaderSize = 128;
    static constexpr int kBlockCount = 5;
    static constexpr size_t kAlignment = 16;
    uint8_t header[kHeaderSize] = {};
    DataBlock blocks[kBlockCount];
};

// A cube map's precomputed core: its GUID and face resolution.
struct CubeMapCore
{
    Guid guid;
    int32_t resolution = 0;
};

Guid GetSystemGuid(const SystemCore& core);
Guid GetProbeSetGuid(const ProbeSetCore& core);
int32_t GetEnvironmentResolution(const SystemCore& core);
int32_t GetEnvironmentResolution(const ProbeSetCore& core);
int32_t GetProbeCount(const ProbeSetCore& core);
void GetOutputSize(const SystemCore& core, int32_t& width, int32_t& height);
// The size of the albedo and emission textures the system's inputs are given in.
void GetAlbedoTextureSize(const SystemCore& core, int32_t& width, int32_t& height);
void GetTextureAlbedoSize(const AlbedoWorkspace& workspace, int32_t& width, int32_t& height);

// Frees the record's block buffers, then the record. Null does nothing.
template<class Record>
void FreeRecord(Record* record);
} // namespace GIKit
