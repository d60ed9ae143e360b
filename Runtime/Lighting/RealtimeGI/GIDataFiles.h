#pragma once

#include <cstdint>
#include <string>

#include "Runtime/CoreServices/Utilities/GUID.h"

class FileAccessor;
namespace GIKit
{
class IStream;
struct SystemCore;
struct InputWorkspace;
struct AlbedoWorkspace;
struct ProbeSetCore;
} // namespace GIKit

// The precomputed realtime-GI data of a scene: small files beside the scene, one set per GI
// system and probe set, named after the object's data hash, in the kit's block layouts. The
// loaded records belong to the caller and are freed with GIKit::FreeRecord (index maps with
// DestroyGIIndexMap).

// The three-letter tag of a data platform: 0 "ref", 1 "sse", 2 "nil", 3 "ps3", 4 "wiu", 5 and
// -1 "neo", anything else "nil".
const char* GetGIPlatformTag(int platform);
// The tag of a loaded record's data (its first block's platform); "ref" for none.
const char* GetSystemCorePlatformTag(const GIKit::SystemCore* core);
const char* GetInputWorkspacePlatformTag(const GIKit::InputWorkspace* workspace);
const char* GetProbeSetCorePlatformTag(const GIKit::ProbeSetCore* core);

// "3f/3f…(32 hex digits).extension", relative to the GI data folder.
std::string BuildGIDataFileName(const Hash128& hash, const char* extension);
// Opens folder/name for reading (a relative folder is made absolute first); for a folder inside
// an asset bundle ("archive:/…") the "Lightmaps" folder two levels up is tried next. Logs
// "Failed opening GI file: '<name>'." and returns false when neither opens.
bool OpenGIDataFile(FileAccessor& accessor, const std::string& folder, const std::string& name);

// Block-file readers: the blocks whose wanted bit is set are read, the others skipped. Null for
// a wrong magic or version, a block length that is negative or runs past the stream's end, and
// a stream that ends early; nothing is left allocated then. The albedo workspace reader treats
// an early end like the others.
GIKit::SystemCore* ReadSystemCore(GIKit::IStream& stream, uint32_t wanted);
GIKit::InputWorkspace* ReadInputWorkspace(GIKit::IStream& stream, uint32_t wanted);
GIKit::AlbedoWorkspace* ReadAlbedoWorkspace(GIKit::IStream& stream, uint32_t wanted);
GIKit::ProbeSetCore* ReadProbeSetCore(GIKit::IStream& stream, uint32_t wanted);
// A length-prefixed blob in a kit block (aligned to 16); null when the length is negative or runs
// past the end, or the stream ends early. Free with GIKit::Free.
void* ReadVisibilityData(GIKit::IStream& stream);

// A chart index map: one 32-bit chart index per texel, row after row. Label "GI".
struct GIIndexMap
{
    uint32_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Null when the map or its data cannot be allocated; no data when width × height ≤ 0.
GIIndexMap* CreateGIIndexMap(int32_t width, int32_t height);
void DestroyGIIndexMap(GIIndexMap* map);
// Reads the size and values into the map (replacing its data). True with no data for an empty
// map (a zero side); false when the size is negative, its byte count overflows 32 bits, the
// values run past the stream's end, or the stream ends early.
bool ReadGIIndexMap(GIIndexMap& map, GIKit::IStream& stream);
