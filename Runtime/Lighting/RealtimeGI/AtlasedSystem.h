#pragma once

#include <cstdint>

#include "Platform/GIKit/GIKitSystems.h"

struct AtlasTextureSet;

// The engine's GI kit system: its outputs are rectangles of shared lightmap atlas textures, so
// the kit writes each output straight into an atlas texture's CPU copy. Made by the update
// manager's system factory through the kit's allocation hook and released by the kit.
// Binding an output asks the GI runtime for the atlas rectangle (taking one use of the atlas set);
// committing raises the atlas set's upload flags of the written outputs. Until an output is bound
// it has no buffer.
class AtlasedSystem final : public GIKit::CpuSystem
{
public:
    AtlasedSystem() = default;

    // Rebinding an output gives back the use its previous binding took.
    void BindOutput(int32_t outputType, void* argument) override;
    void* GetOutputPointer(int32_t outputType) const override { return m_Outputs[outputType]; }
    int32_t GetOutputPitch(int32_t outputType) const override { return m_OutputPitch[outputType]; }
    void SetOutputWritten(int32_t outputType, bool written) override;
    // Each written output: its flag cleared and its atlas slot flagged for upload.
    void CommitWrittenOutputs() override;
    AtlasTextureSet* GetAtlasSet() const { return m_AtlasSet; }

private:
    // Gives back one use of the atlas set per bound output.
    ~AtlasedSystem() override;

    AtlasTextureSet* m_AtlasSet = nullptr;
    void* m_Outputs[kOutputTypeCount] = {};
    int32_t m_OutputPitch[kOutputTypeCount] = {};
};

// A new system from the kit's allocation hook ("AtlasedSystem") with no atlas set and every
// output unbound; null when the allocation fails.
AtlasedSystem* CreateAtlasedSystem();
