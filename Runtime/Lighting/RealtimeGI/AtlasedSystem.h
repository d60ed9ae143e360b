#pragma once

#include <cstdint>

#include "Platform/GIKit/GIKitUpdateManager.h"

struct AtlasTextureSet;

// The engine's GI kit system: its outputs are rectangles of shared lightmap atlas textures, so
// the kit writes each output straight into an atlas texture's CPU copy. Made by the update
// manager's system factory through the kit's allocation hook and released by the kit.
// The outputs are bound (and the atlas upload flags raised) by the GI runtime's atlas textures;
// until an output is bound it has no buffer.
class AtlasedSystem final : public GIKit::CpuSystem
{
public:
    AtlasedSystem() = default;

    void* GetOutputPointer(int32_t outputType) const override { return m_Outputs[outputType]; }
    int32_t GetOutputPitch(int32_t outputType) const override { return m_OutputPitch[outputType]; }
    AtlasTextureSet* GetAtlasSet() const { return m_AtlasSet; }

private:
    ~AtlasedSystem() override = default;

    AtlasTextureSet* m_AtlasSet = nullptr;
    void* m_Outputs[kOutputTypeCount] = {};
    int32_t m_OutputPitch[kOutputTypeCount] = {};
};

// A new system from the kit's allocation hook ("AtlasedSystem") with no atlas set and every
// output unbound; null when the allocation fails.
AtlasedSystem* CreateAtlasedSystem();
