// The GI runtime's debug textures: copies of one system's part of a GI texture, named by a content
// hash that changes with the runtime's version counters.
#include "Runtime/Lighting/RealtimeGI/GIRuntimeManager.h"

#include <cstdio>
#include <cstring>

#include "Platform/GIKit/GIKitRecords.h"
#include "Runtime/CoreServices/Utilities/SpookyHash.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RealtimeGI/GITextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

// Hashes 20 bytes, the 16 of the system hash followed by the 4 of the type. SpookyHash takes the
// two words as seeds and overwrites them with the result, so putting the version in both
// beforehand makes the hash change with the version while the message stays the same.
GIKey GIRuntimeManager::GetGIDebugTextureHash(const Hash128& systemHash, int32_t textureType) const
{
    uint8_t message[20];
    memcpy(message, systemHash.bytes, 16);
    memcpy(message + 16, &textureType, 4);
    GIKey hash;
    hash.words[0] = hash.words[1] = GetGIDebugTextureVersion(textureType);
    SpookyHash::Hash128(message, sizeof(message), &hash.words[0], &hash.words[1]);
    return hash;
}

// Albedo and emission follow the material counter, the three atlas outputs the counter that
// UploadAtlasTextures raises. An unknown type has the fixed version 0, so its hash depends on the
// system and type alone.
uint64_t GIRuntimeManager::GetGIDebugTextureVersion(int32_t textureType) const
{
    switch (textureType)
    {
        case kGITextureAlbedo:
        case kGITextureEmission:
            return m_MaterialVersion;
        case kGITextureIrradiance:
        case kGITextureDirectionality:
        case kGITextureNormals:
            return m_OutputVersion;
        default:
            return 0;
    }
}

// Builds a new texture holding a copy of the system's texels, so later writes to the source don't
// show in it. Returns null when the system, its data or the source is missing.
Texture2D* GIRuntimeManager::CreateGIDebugTexture(const Hash128& systemHash, int32_t textureType)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    const RealtimeGISystemInformation* system =
        settings != nullptr ? settings->GetRealtimeGISceneMapping().FindSystemInformation(SerializedHash128{systemHash}) : nullptr;
    SystemRadiosityData* data = system != nullptr ? m_DataStore.FindSystem(system->radiositySystemHash) : nullptr;
    if (data == nullptr)
        return nullptr;

    // The source: the system's albedo or emission buffer, or its rectangle of an atlas texture.
    const uint8_t* source = nullptr;
    int32_t width = 0, height = 0, pitch = 0;
    if (textureType == kGITextureAlbedo || textureType == kGITextureEmission)
    {
        source = textureType == kGITextureAlbedo ? data->GetCurrentAlbedoBuffer() : data->GetCurrentEmissionBuffer();
        // Emission is read with the albedo size too: both buffers are taken to have the same
        // dimensions.
        if (!data->GetAlbedoSize(width, height))
            return nullptr;
        pitch = width * 4;
    }
    else if (textureType == kGITextureIrradiance || textureType == kGITextureDirectionality || textureType == kGITextureNormals)
    {
        const int slot = textureType == kGITextureIrradiance ? 0 : (textureType == kGITextureDirectionality ? 1 : 2);
        Texture2D* atlas = GetSystemOutputTexture(system->radiositySystemHash, slot);
        if (atlas == nullptr || data->systemCore == nullptr || atlas->GetTextureData() == nullptr)
            return nullptr;
        GIKit::GetOutputSize(*data->systemCore, width, height);
        const int32_t side = atlas->GetDataWidth();
        const int32_t x = system->atlasOffsetX, y = system->atlasOffsetY;
        // The rectangle must lie wholly inside the atlas, as the copy below reads every row of it.
        // The 64-bit sums keep large offsets from wrapping.
        if (x < 0 || y < 0 || int64_t(x) + width > side || int64_t(y) + height > atlas->GetDataHeight())
            return nullptr;
        pitch = side * 4;
        // For an atlas 256 wide the pitch is 1024 bytes, so x = 8 and y = 3 start at 3072 + 32 =
        // 3104.
        source = atlas->GetTextureData()->GetData() + int64_t(y) * pitch + int64_t(x) * 4;
    }
    // This also catches a type that neither branch handles, for which source is still null.
    if (source == nullptr || width <= 0 || height <= 0)
        return nullptr;

    char name[64];
    // Even with three numbers of 11 characters the name takes 54 characters and a terminator,
    // which fits in 64.
    snprintf(name, sizeof(name), "Zolva GI textype:%d (%dx%d)", textureType, width, height);
    const bool rgbm = textureType == kGITextureIrradiance || textureType == kGITextureDirectionality;
    Texture2D* texture = CreateGIOutputTexture2D(width, height, kTexFormatRGBA32, rgbm ? 2 : 0, name);
    if (texture == nullptr)
        return nullptr;
    uint8_t* pixels = texture->GetTextureData()->GetData();
    // Copied row by row because the pitches differ: the new texture's rows are packed at width * 4
    // bytes, while a source row in an atlas is as long as the whole atlas. A single copy would
    // drag in texels of neighbouring systems.
    for (int32_t row = 0; row < height; ++row)
        memcpy(pixels + size_t(row) * size_t(width) * 4, source + int64_t(row) * pitch, size_t(width) * 4);
    texture->UpdateImageDataDontTouchMipmap();
    return texture;
}
