/*
 * Supplies the default light falloff curve and paints one instance's emissive colour into a
 * system's emission texture. The workspace's second block tells where the instance lies; each
 * matching rectangle is clipped and filled with one RGBA texel. Each paint call first copies its
 * arguments into a single file-wide record, which stays readable until the next call or a reset.
 */
#include "Platform/GIKit/GIKitInputs.h"

#include <algorithm>
#include <cstring>

#include "Platform/GIKit/GIKitRecords.h"

namespace GIKit
{
namespace
{
EmissiveColorUpdate s_LastEmissiveColorUpdate;

// Counts whole records only: 100 bytes give 3. A missing buffer gives 0, which keeps the loop
// below from reading through a null pointer.
int32_t InstanceRecordCount(const AlbedoWorkspace& workspace)
{
    const DataBlock& materials = workspace.blocks[1];
    return materials.data != nullptr && materials.length > 0 ? materials.length / int32_t(sizeof(InstanceRectangle)) : 0;
}

uint8_t ToByte(float value)
{
    // Adding 0.5 rounds to nearest, as the cast truncates: 0.5 becomes 128 and 1.0 stays 255.
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace

FalloffTable::FalloffTable()
{
    for (int i = 0; i < kEntryCount; ++i)
    {
        const float t = float(i) / float(kEntryCount - 1);
        // Runs from 1 at entry 0 through 0.5 at entry 3 (t = 0.2) to 1/26 at the last entry.
        values[i] = 1.0f / (1.0f + 25.0f * t * t);
    }
}

size_t GetEmissiveColorWorkspaceSize(const AlbedoWorkspace& workspace)
{
    // Sixteen bytes per record plus sixteen more, so the size is never zero; 3 records need 64.
    return size_t(InstanceRecordCount(workspace) + 1) * 16;
}

bool UpdateEmissiveColor(const AlbedoWorkspace* workspace, const void* dynamicMaterials, void* emissionTexture,
                         AlbedoTextureSize size, const Guid& instance, const Mask128& enabledMask,
                         const Mask128& instanceMask, const Vector4& scale, const Vector4& offset, const Vector4& colour,
                         const Vector4& emissiveOffset, const Vector4* emissiveScale, void* scratch)
{
    EmissiveColorUpdate& record = s_LastEmissiveColorUpdate;
    ++record.callCount;
    record.workspace = workspace;
    record.dynamicMaterials = dynamicMaterials;
    record.emissionTexture = emissionTexture;
    record.size = size;
    record.instance = instance;
    record.enabledMask = enabledMask;
    record.instanceMask = instanceMask;
    record.scale = scale;
    record.offset = offset;
    record.colour = colour;
    record.emissiveOffset = emissiveOffset;
    // A null scale is recorded as zeros. The other pointers are stored as given and are not kept
    // alive by the record.
    record.emissiveScale = emissiveScale != nullptr ? *emissiveScale : Vector4();
    record.scratch = scratch;

    if (workspace == nullptr || emissionTexture == nullptr || scratch == nullptr || size.width <= 0 || size.height <= 0)
        return false;
    const auto* rectangles = static_cast<const InstanceRectangle*>(workspace->blocks[1].data);
    const uint8_t texel[4] = {ToByte(colour.x), ToByte(colour.y), ToByte(colour.z), ToByte(colour.w)};
    bool found = false;
    for (int32_t r = 0; r < InstanceRecordCount(*workspace); ++r)
    {
        InstanceRectangle rectangle;
        // Copied out so that the block's buffer needs no particular alignment.
        memcpy(&rectangle, rectangles + r, sizeof(rectangle));
        if (rectangle.instance != instance)
            continue;
        // Set before clipping, so a listed instance wholly outside the texture still returns true.
        // The loop goes on because an instance may have several rectangles.
        found = true;
        // Rectangles are clipped to the texture: the workspace comes from a file.
        const int32_t x0 = std::max(rectangle.x, 0), y0 = std::max(rectangle.y, 0);
        // The sum is taken in 64 bits because x + width could overflow 32. With x = -4, width = 10
        // and a texture 8 wide, columns 0 to 5 are filled.
        const int32_t x1 = int32_t(std::min<int64_t>(int64_t(rectangle.x) + rectangle.width, size.width));
        const int32_t y1 = int32_t(std::min<int64_t>(int64_t(rectangle.y) + rectangle.height, size.height));
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                memcpy(static_cast<uint8_t*>(emissionTexture) + (size_t(y) * size_t(size.width) + size_t(x)) * 4, texel, 4);
    }
    return found;
}

const EmissiveColorUpdate& GetLastEmissiveColorUpdate()
{
    return s_LastEmissiveColorUpdate;
}

void ResetLastEmissiveColorUpdate()
{
    s_LastEmissiveColorUpdate = EmissiveColorUpdate();
}
} // namespace GIKit
