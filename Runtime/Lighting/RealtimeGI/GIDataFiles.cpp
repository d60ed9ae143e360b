/*
 * Locates and reads precomputed GI files, checking stored lengths against the stream before
 * allocating for them. BuildGIDataFileName derives a relative name from a hash, OpenGIDataFile
 * finds the file, and the Read functions turn a stream into data. The four record readers share
 * ReadBlockFile and differ only in record type and in the table of wanted bits; on failure it
 * frees the partial record and gives null. Visibility blobs and index maps have plainer layouts:
 * one length or two sides, followed by the data.
 */
#include "Runtime/Lighting/RealtimeGI/GIDataFiles.h"

#include <cstring>
#include <limits>

#include "Platform/GIKit/GIKitMemory.h"
#include "Platform/GIKit/GIKitRecords.h"
#include "Platform/GIKit/GIKitStream.h"
#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
const size_t kGIBlockAlignment = 16;
const char kArchivePrefix[] = "archive:/";

// True when bytes more bytes lie between the stream's position and its end; the position is
// kept. Lengths are checked before anything is allocated for them.
bool StreamHolds(GIKit::IStream& stream, int64_t bytes)
{
    const int64_t position = stream.GetPosition();
    // The first test keeps position + bytes from overflowing. The second probes by seeking,
    // relying on SetPosition to refuse a target beyond the end.
    if (bytes > std::numeric_limits<int64_t>::max() - position || !stream.SetPosition(position + bytes))
        return false;
    return stream.SetPosition(position);
}

template<class T>
bool ReadValue(GIKit::IStream& stream, T& value)
{
    return stream.Read(&value, sizeof(T), 1) == 1;
}

// Reads a wanted block into the record's slot, or moves past an unwanted one.
bool ReadBlock(GIKit::IStream& stream, GIKit::DataBlock& block, bool wanted)
{
    // A block starts with 8 bytes: two 16-bit values and a 32-bit length that counts only the data
    // after them.
    uint16_t field = 0, platform = 0;
    int32_t length = 0;
    if (!ReadValue(stream, field) || !ReadValue(stream, platform) || !ReadValue(stream, length))
        return false;
    if (length < 0 || !StreamHolds(stream, length))
        return false;
    // An unwanted block leaves its slot untouched, length and platform included.
    if (!wanted)
        return stream.SetPosition(stream.GetPosition() + length);
    block.field = field;
    block.platform = platform;
    block.length = length;
    if (length == 0)
        return true;
    block.data = GIKit::Allocate(size_t(length), kGIBlockAlignment, __FILE__, __LINE__, "GIKit data block");
    // After a short read the buffer stays in the slot, and ReadBlockFile hands it to FreeRecord
    // together with the record.
    return block.data != nullptr && stream.Read(block.data, 1, size_t(length)) == size_t(length);
}

// The wanted-set bit of each block in file order; 0 marks a block that is always read.
template<class Record>
Record* ReadBlockFile(GIKit::IStream& stream, uint32_t wanted, const uint32_t (&bits)[Record::kBlockCount])
{
    // Both values are tested before any allocation, so a file of another kind or version is turned
    // away early.
    uint32_t magic = 0, version = 0;
    if (!ReadValue(stream, magic) || !ReadValue(stream, version) || magic != GIKit::kBlockFileMagic || version != Record::kVersion)
        return nullptr;
    void* memory = GIKit::Allocate(sizeof(Record), Record::kAlignment, __FILE__, __LINE__, "GIKit record");
    if (memory == nullptr)
        return nullptr;
    // Built in place in kit memory, so the record has to go back through GIKit::FreeRecord and not
    // through delete.
    Record* record = new (memory) Record();
    bool ok = stream.Read(record->header, 1, Record::kHeaderSize) == size_t(Record::kHeaderSize);
    // Stops at the first failure, because a block's position is known only once the one before it
    // has been read or passed.
    for (int i = 0; ok && i < Record::kBlockCount; ++i)
        ok = ReadBlock(stream, record->blocks[i], bits[i] == 0 || (wanted & bits[i]) != 0);
    if (!ok || !stream.IsOk())
    {
        GIKit::FreeRecord(record);
        return nullptr;
    }
    return record;
}

template<class Record>
const char* FirstBlockPlatformTag(const Record* record)
{
    // A null record counts as platform 0 and so gives "ref".
    return GetGIPlatformTag(record != nullptr ? record->blocks[0].platform : 0);
}

bool OpenForReading(FileAccessor& accessor, const std::string& folder, const std::string& name)
{
    std::string path = AppendPathName(folder, name);
    if (!IsAbsoluteFilePath(folder.c_str()))
        path = ToAbsoluteFilePath(path.c_str());
    return accessor.Open(path.c_str(), 0, 3);
}
} // namespace

const char* GetGIPlatformTag(int platform)
{
    static const char* const kTags[] = {"ref", "sse", "nil", "ps3", "wiu", "neo"};
    // Both -1 and 5 give "neo"; a value outside -1 to 5 gives "nil".
    if (platform == -1)
        return "neo";
    return platform >= 0 && platform <= 5 ? kTags[platform] : "nil";
}

const char* GetSystemCorePlatformTag(const GIKit::SystemCore* core)
{
    return FirstBlockPlatformTag(core);
}

const char* GetInputWorkspacePlatformTag(const GIKit::InputWorkspace* workspace)
{
    return FirstBlockPlatformTag(workspace);
}

const char* GetProbeSetCorePlatformTag(const GIKit::ProbeSetCore* core)
{
    return FirstBlockPlatformTag(core);
}

std::string BuildGIDataFileName(const Hash128& hash, const char* extension)
{
    const std::string hex = Hash128ToHexString(hash);
    // The first two hex digits name a subfolder: a hash starting with 3fa9 gives "3f/3fa9...",
    // followed by the extension.
    return AppendPathNameExtension(AppendPathName(hex.substr(0, 2), hex), extension);
}

bool OpenGIDataFile(FileAccessor& accessor, const std::string& folder, const std::string& name)
{
    if (OpenForReading(accessor, folder, name))
        return true;
    // The array's size includes the terminating zero, hence the - 1; only the prefix of the folder
    // is compared.
    if (folder.compare(0, sizeof(kArchivePrefix) - 1, kArchivePrefix) == 0)
    {
        // Goes up two levels and into a sibling folder: "archive:/x/a/b" is retried as
        // "archive:/x/Lightmaps".
        const std::string bundleRoot = DeleteLastPathNameComponent(DeleteLastPathNameComponent(folder));
        if (OpenForReading(accessor, AppendPathName(bundleRoot, "Lightmaps"), name))
            return true;
    }
    LogMessageFormat(kLogModeError, 0, __LINE__, "Failed opening GI file: '%s'.\n", name.c_str());
    return false;
}

GIKit::SystemCore* ReadSystemCore(GIKit::IStream& stream, uint32_t wanted)
{
    // The first block is read whatever is wanted. With wanted = 2 the third block is loaded as
    // well and the second is passed over.
    return ReadBlockFile<GIKit::SystemCore>(stream, wanted, {0, 1, 2});
}

GIKit::InputWorkspace* ReadInputWorkspace(GIKit::IStream& stream, uint32_t wanted)
{
    return ReadBlockFile<GIKit::InputWorkspace>(stream, wanted, {0, 1, 2, 4, 8, 16});
}

GIKit::AlbedoWorkspace* ReadAlbedoWorkspace(GIKit::IStream& stream, uint32_t wanted)
{
    return ReadBlockFile<GIKit::AlbedoWorkspace>(stream, wanted, {0, 1});
}

GIKit::ProbeSetCore* ReadProbeSetCore(GIKit::IStream& stream, uint32_t wanted)
{
    // The bits are not in ascending file order: wanted = 2 loads only the third block. No entry is
    // 0, so wanted = 0 gives a record with just its header read.
    return ReadBlockFile<GIKit::ProbeSetCore>(stream, wanted, {1, 8, 2, 4, 16});
}

void* ReadVisibilityData(GIKit::IStream& stream)
{
    int32_t length = 0;
    if (!ReadValue(stream, length) || length < 0 || !StreamHolds(stream, length))
        return nullptr;
    // A kit block is never of size 0, so an empty blob still has a buffer.
    void* data = GIKit::Allocate(length > 0 ? size_t(length) : 1, kGIBlockAlignment, __FILE__, __LINE__, "GIKit visibility");
    if (data == nullptr)
        return nullptr;
    if (stream.Read(data, 1, size_t(length)) != size_t(length) || !stream.IsOk())
    {
        GIKit::Free(data, __FILE__, __LINE__, "GIKit visibility");
        return nullptr;
    }
    // The caller owns the buffer and gives it back through GIKit::Free; its length is not
    // returned.
    return data;
}

namespace
{
// The map's data block for width × height values; null (nothing to allocate) for an empty map.
bool AllocateIndexMapData(GIIndexMap& map, int64_t count)
{
    // Cleared first because ReadGIIndexMap has just freed the old data; an empty map or a failed
    // allocation must not leave that pointer behind, or DestroyGIIndexMap would free it twice.
    map.data = nullptr;
    if (count <= 0)
        return true;
    map.data = static_cast<uint32_t*>(ZOLVA_MALLOC_ALIGNED(kMemGI, size_t(count) * 4, kGIBlockAlignment));
    return map.data != nullptr;
}
} // namespace

GIIndexMap* CreateGIIndexMap(int32_t width, int32_t height)
{
    GIIndexMap* map = ZOLVA_NEW(GIIndexMap, kMemGI)();
    map->width = width;
    map->height = height;
    // A 0 × 0 map succeeds with null data and can be filled later by ReadGIIndexMap.
    if (!AllocateIndexMapData(*map, int64_t(width) * height))
    {
        ZOLVA_DELETE(map, kMemGI);
        return nullptr;
    }
    return map;
}

void DestroyGIIndexMap(GIIndexMap* map)
{
    if (map == nullptr)
        return;
    ZOLVA_FREE(kMemGI, map->data);
    ZOLVA_DELETE(map, kMemGI);
}

bool ReadGIIndexMap(GIIndexMap& map, GIKit::IStream& stream)
{
    int32_t width = 0, height = 0;
    if (!ReadValue(stream, width) || !ReadValue(stream, height))
        return false;
    // Widened before multiplying, so two 32-bit sides cannot overflow the product. The limit below
    // is 536870911 values: 23170 × 23170 still fits, 23171 × 23171 is refused.
    const int64_t count = int64_t(width) * height;
    // The count is bounded before it is turned into bytes: two large sides overflow even 64 bits.
    if (width < 0 || height < 0 || count > std::numeric_limits<int32_t>::max() / 4 || !StreamHolds(stream, count * 4))
        return false;
    // Freed only once the new sides and length have passed, so a bad header leaves the map as it
    // was. From here on the old contents are gone even if the read fails.
    ZOLVA_FREE(kMemGI, map.data);
    map.width = width;
    map.height = height;
    if (!AllocateIndexMapData(map, count))
        return false;
    // An empty map has no buffer and succeeds without reading.
    return count <= 0 || stream.Read(map.data, 4, size_t(count)) == size_t(count);
}
