// Feeds arbitrary bytes to the readers of the precomputed realtime-GI files a scene brings: the
// first byte picks the reader (system core, input workspace, albedo workspace, probe-set core,
// visibility blob or chart index map), the rest is the file, read with every block wanted. What a
// reader accepts is asked what a loaded scene asks of it and freed.
#include <cstddef>
#include <cstdint>

#include "Platform/GIKit/GIKitRecords.h"
#include "Platform/GIKit/GIKitStream.h"
#include "Runtime/Lighting/RealtimeGI/GIDataFiles.h"

namespace
{
const uint32_t kEveryBlock = 0xFFFFFFFFu;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    GIKit::MemoryStream stream(data + 1, size - 1);
    int32_t width = 0, height = 0;
    switch (data[0] % 6)
    {
        case 0:
            if (GIKit::SystemCore* core = ReadSystemCore(stream, kEveryBlock))
            {
                GetSystemCorePlatformTag(core);
                GIKit::GetSystemGuid(*core);
                GIKit::GetEnvironmentResolution(*core);
                GIKit::GetOutputSize(*core, width, height);
                GIKit::GetAlbedoTextureSize(*core, width, height);
                GIKit::FreeRecord(core);
            }
            break;
        case 1:
            if (GIKit::InputWorkspace* workspace = ReadInputWorkspace(stream, kEveryBlock))
            {
                GetInputWorkspacePlatformTag(workspace);
                GIKit::FreeRecord(workspace);
            }
            break;
        case 2:
            if (GIKit::AlbedoWorkspace* workspace = ReadAlbedoWorkspace(stream, kEveryBlock))
            {
                GIKit::GetTextureAlbedoSize(*workspace, width, height);
                GIKit::FreeRecord(workspace);
            }
            break;
        case 3:
            if (GIKit::ProbeSetCore* core = ReadProbeSetCore(stream, kEveryBlock))
            {
                GetProbeSetCorePlatformTag(core);
                GIKit::GetProbeSetGuid(*core);
                GIKit::GetEnvironmentResolution(*core);
                GIKit::GetProbeCount(*core);
                GIKit::FreeRecord(core);
            }
            break;
        case 4:
            if (void* blob = ReadVisibilityData(stream))
                GIKit::Free(blob, __FILE__, __LINE__, "GIKit visibility");
            break;
        default:
            if (GIIndexMap* map = CreateGIIndexMap(0, 0))
            {
                ReadGIIndexMap(*map, stream);
                DestroyGIIndexMap(map);
            }
            break;
    }
    return 0;
}
