// Feeds arbitrary bytes to the occlusion kit as baked occlusion data: what validates is enumerated
// and queried from a camera the input places, with some gates closed, split over two jobs whose
// buffers are merged and tested against boxes, as the culling does.
//
// Input: one byte of gate states, twelve bytes of the camera position (three floats, any bits),
// then the data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/OcclusionKit/OcclusionKit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t kPrefix = 13;
    if (size < kPrefix)
        return 0;
    // The data stays put and 4-byte aligned while in use, as the engine's copy does.
    std::vector<uint32_t> block((size - kPrefix + 3) / 4);
    // Input of the prefix alone leaves the block empty, without storage to copy into.
    if (!block.empty())
        std::memcpy(block.data(), data + kPrefix, size - kPrefix);
    if (OcclusionKitValidate(block.data(), size - kPrefix) != kOcclusionKitLoaded)
        return 0;
    const OcclusionKitData* occlusion = OcclusionKitAsData(block.data());
    const int objects = OcclusionKitGetObjectCount(occlusion);
    const int cells = OcclusionKitGetCellCount(occlusion);
    const int gates = OcclusionKitGetGateCount(occlusion);
    OcclusionKitGetSize(occlusion);
    for (int i = 0; i < objects; ++i)
        OcclusionKitGetObjectUserId(occlusion, i);
    std::vector<uint8_t> states(OcclusionKitGetGateStateSize(occlusion), 0xFF);
    for (int i = 0; i < gates; ++i)
    {
        OcclusionKitGetGateUserId(occlusion, i);
        OcclusionKitSetGateOpen(states.data(), i, (data[0] >> (i % 8)) & 1);
        OcclusionKitIsGateOpen(states.data(), i);
    }

    const float planes[2][4] = {{0, 0, 1, 1000}, {0, 0, -1, 1000}};
    OcclusionKitCamera camera{planes, 2, {0, 0, 0}, 0};
    std::memcpy(camera.position, data + 1, sizeof(camera.position));
    std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(kOcclusionKitBufferSize), std::vector<uint8_t>(kOcclusionKitBufferSize)};
    std::vector<int32_t> objectList(size_t(objects) + 1), cellList(size_t(cells) + 1);
    for (int job = 0; job < 2; ++job)
    {
        OcclusionKitInitBuffer(buffers[job].data(), occlusion);
        OcclusionKitQueryOutput output{objectList.data(), 0, cellList.data(), 0, buffers[job].data()};
        OcclusionKitQueryPortals(occlusion, states.data(), camera, kOcclusionKitQueryObjects, job, 2, output);
    }
    OcclusionKitMergeBuffer(buffers[0].data(), buffers[1].data());
    // A box around the camera and one around everything.
    const float* at = camera.position;
    const OcclusionKitBox boxes[] = {{{at[0] - 1, at[1] - 1, at[2] - 1}, {at[0] + 1, at[1] + 1, at[2] + 1}},
                                     {{-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f}}};
    for (const OcclusionKitBox& box : boxes)
        OcclusionKitIsBoxVisible(buffers[0].data(), box);
    return 0;
}
