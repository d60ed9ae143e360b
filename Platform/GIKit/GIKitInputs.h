#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/GIKit/GIKitBase.h"

// The scene inputs the host hands the kit: light records with their falloff table, and the
// uniform emissive colour of one instance written into a system's emission texture.
namespace GIKit
{
struct AlbedoWorkspace;

struct alignas(16) Vector4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

struct alignas(16) Mask128
{
    uint64_t words[2] = {};
};

// Attenuation over normalised distance, sampled at 16 points. The constructor fills the kit's
// own curve, 1 / (1 + 25 t²) with t = entry / 15; hosts overwrite the entries they compute.
struct FalloffTable
{
    static constexpr int kEntryCount = 16;
    FalloffTable();
    float values[kEntryCount];
};

enum InputLightType : int32_t
{
    kInputLightNone = -1,
    kInputLightSpot = 0,
    kInputLightPoint = 1,
    kInputLightDirectional = 2
};

// One light as the kit's light update takes it. The falloff table is borrowed and must outlive
// every update that uses the light.
struct InputLight
{
    int32_t type = kInputLightNone;
    Vector4 position;
    Vector4 direction;
    Vector4 colour;
    int32_t reserved = 0;
    float range = 0.0f;
    float spotAngle = 0.0f;
    float innerSpotAngle = 0.0f;
    const FalloffTable* falloffTable = nullptr;
};

struct AlbedoTextureSize
{
    int32_t width = 0;
    int32_t height = 0;
};

// The albedo workspace's material section (its second block) lists where each instance lies in
// the system's albedo textures: records of the instance GUID and a texel rectangle (int32 x, y,
// width, height), 32 bytes each.
struct InstanceRectangle
{
    Guid instance;
    int32_t x = 0, y = 0, width = 0, height = 0;
};
static_assert(sizeof(InstanceRectangle) == 32, "material records are 32 bytes");

// Scratch bytes UpdateEmissiveColor needs for the workspace.
size_t GetEmissiveColorWorkspaceSize(const AlbedoWorkspace& workspace);

// Writes colour (clamped to 0..1, as RGBA bytes) into every texel of the instance's rectangles
// of the emission texture (size.width × size.height RGBA bytes). dynamicMaterials, the masks, the
// scales and offsets are the kit's tuning and are only recorded. False, nothing written, without a
// workspace, texture or scratch, for a size that is not positive, or for an instance the
// workspace does not list. Every call, failed or not, is recorded (GetLastEmissiveColorUpdate).
bool UpdateEmissiveColor(const AlbedoWorkspace* workspace, const void* dynamicMaterials, void* emissionTexture,
                         AlbedoTextureSize size, const Guid& instance, const Mask128& enabledMask,
                         const Mask128& instanceMask, const Vector4& scale, const Vector4& offset, const Vector4& colour,
                         const Vector4& emissiveOffset, const Vector4* emissiveScale, void* scratch);

// The arguments of the last UpdateEmissiveColor call, for inspection.
struct EmissiveColorUpdate
{
    int32_t callCount = 0;
    const AlbedoWorkspace* workspace = nullptr;
    const void* dynamicMaterials = nullptr;
    void* emissionTexture = nullptr;
    AlbedoTextureSize size;
    Guid instance;
    Mask128 enabledMask, instanceMask;
    Vector4 scale, offset, colour, emissiveOffset, emissiveScale;
    void* scratch = nullptr;
};
const EmissiveColorUpdate& GetLastEmissiveColorUpdate();
void ResetLastEmissiveColorUpdate();
} // namespace GIKit
