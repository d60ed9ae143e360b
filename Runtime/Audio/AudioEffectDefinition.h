#pragma once

// The records of audio effects that are not kit built-ins: supplied by the engine itself (the
// audio manager's "MasterDSP" unit) or by native plug-ins. Their layouts are binary contracts
// with the plug-ins and are checked below.

#include <cstddef>
#include <cstdint>

struct AudioEffectState;
struct DSPTickState;
struct AudioEffectDSPDescription;
namespace SoundKit
{
class DSP;
}

using AudioEffectCallback = int32_t (*)(AudioEffectState* state);
using AudioEffectProcessCallback = int32_t (*)(AudioEffectState* state, float* inBuffer, float* outBuffer, uint32_t length,
                                               int inChannels, int outChannels);
using AudioEffectSetPositionCallback = int32_t (*)(AudioEffectState* state, uint32_t position);
using AudioEffectSetParameterCallback = int32_t (*)(AudioEffectState* state, int index, float value);
using AudioEffectGetParameterCallback = int32_t (*)(AudioEffectState* state, int index, float* value, char* valueText);
using AudioEffectGetFloatBufferCallback = int32_t (*)(AudioEffectState* state, const char* name, float* buffer, int count);

struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    float displayScale;
    float displayExponent;
};
static_assert(sizeof(AudioEffectParameterDefinition) == 64, "plug-in parameter record");

// Read, never written; copied whole. Bytes 8-19 and 128-135 are carried but not interpreted.
struct AudioEffectDefinition
{
    enum Flags : uint32_t
    {
        kFlagSideChainTarget = 1u << 0
    };

    uint32_t structSize;
    uint32_t paramStructSize;
    uint8_t reserved0[12];
    uint32_t paramCount;
    uint32_t flags;
    uint8_t reserved1[4];
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setPosition;
    AudioEffectParameterDefinition* paramDefs;
    AudioEffectSetParameterCallback setParameter;
    AudioEffectGetParameterCallback getParameter;
    // Metering for a host that shows it; carried, never called by the engine.
    AudioEffectGetFloatBufferCallback getFloatBuffer;
};
static_assert(sizeof(AudioEffectDefinition) == 136, "plug-in definition record");
static_assert(offsetof(AudioEffectDefinition, paramCount) == 20 && offsetof(AudioEffectDefinition, name) == 32 &&
                  offsetof(AudioEffectDefinition, create) == 64 && offsetof(AudioEffectDefinition, process) == 88 &&
                  offsetof(AudioEffectDefinition, paramDefs) == 104 && offsetof(AudioEffectDefinition, getParameter) == 120,
              "plug-in definition layout");

// What a definition's callbacks receive; the first 64 bytes are the definer's view.
struct AudioEffectState
{
    enum Flags : uint32_t
    {
        // Bits 0-1 mirror the tick state's flags.
        kFlagTickStateMask = 3u,
        kFlagSideChainTarget = 1u << 3
    };

    uint32_t structSize;
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;
    uint32_t reserved0;
    DSPTickState* tickState;
    uint8_t reserved1[8];
    AudioEffectState* previous;
    AudioEffectState* next;
    AudioEffectDSPDescription* description;
    SoundKit::DSP* dsp;
};
static_assert(sizeof(AudioEffectState) == 96, "effect state record");
static_assert(offsetof(AudioEffectState, sideChainBuffer) == 24 && offsetof(AudioEffectState, flags) == 40 &&
                  offsetof(AudioEffectState, tickState) == 48 && offsetof(AudioEffectState, previous) == 64 &&
                  offsetof(AudioEffectState, description) == 80 && offsetof(AudioEffectState, dsp) == 88,
              "effect state layout");
