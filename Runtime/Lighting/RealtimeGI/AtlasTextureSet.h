#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/ObjectModel/PPtr.h"

class Texture2D;

// The realtime-GI output textures of one lightmap atlas, shared by the kit systems in that atlas:
// slots 0 and 1 RGBM irradiance ("Zolva GI SystemTex RGBM"), slot 2 the systems' normal textures
// ("Zolva GI SystemTex Directionality"), each side × side RGBA32, made when an output first needs
// them. Owned by the GI runtime (label "GI"); its use count is one per bound (system, output) pair
// and is changed atomically, since the kit releases its systems. Upload flags are plain bytes, set
// and read on the main thread around the kit's update.
struct AtlasTextureSet
{
    static constexpr int kSlotCount = 3;

    PPtr<Texture2D> textures[kSlotCount];
    bool uploadFlags[kSlotCount] = {false, false, false};
    std::atomic<int32_t> useCount{1};
    int32_t reserved = 0;

    void AddUse() { useCount.fetch_add(1); }
    void ReleaseUse() { useCount.fetch_sub(1); }
    int32_t GetUseCount() const { return useCount.load(); }

    // Destroys the textures that exist and answers true; while the set is still in use it logs
    // "Attempting to release atlas texture that is in use. Cannot release texture.", keeps them
    // and answers false.
    bool Release();
    // Destroys the textures that exist, in use or not.
    void DestroyTextures();
};

// The atlas slot an output type writes: 0 and 1 their own, every other type slot 0.
inline int GetAtlasSlotOfOutput(int32_t outputType)
{
    return outputType == 1 ? 1 : 0;
}
