#pragma once

#include <cstdint>

#include "Runtime/Cameras/Culling/ReflectionProbeBlendInfo.h"
#include "Runtime/CoreServices/Math/Vector4.h"

class BaseRenderer;
struct AABB;
class BatchRenderer;
class GfxDevice;
struct ShaderGlobalState;

// Per-object built-in shader parameters changed between draws. Each tracker remembers what it
// sent last and writes only a change; a write first flushes the batch renderer's pending draws,
// then stores the values in the device's built-in storage and in the batch renderer's property
// block, so a batch never mixes objects of different values. Main thread, one loop call.

enum
{
    kSHCoefficientCount = 27
};

// The LOD cross-fade: the device gets |fade|; a positive fade enables "LOD_FADE_CROSSFADE", a
// negative one "LOD_FADE_PERCENTAGE", zero neither.
void SetLODFadeParams(GfxDevice& device, ShaderGlobalState& passState, float fade);

// Spherical-harmonics lighting: 27 coefficients, 9 per colour channel (red, green, blue).
class SHTracker
{
public:
    // Starts at zero and sends it.
    explicit SHTracker(BatchRenderer& batch);
    // Sends the coefficients when any of their 32-bit words differs from the current ones.
    void Set(const float coefficients[kSHCoefficientCount]);
    // The zero set, for passes that take no spherical harmonics.
    const float* GetZero() const { return m_Zero; }

private:
    void Send();

    float m_Zero[kSHCoefficientCount];
    float m_Current[kSHCoefficientCount];
    // The current coefficients are the zero set: passes without spherical harmonics, most of an
    // unlit scene's, then skip comparing them word by word.
    bool m_CurrentIsZero = true;
    BatchRenderer& m_Batch;
};

// The static and dynamic lightmap scale-offsets ("zolva_LightmapST", "zolva_DynamicLightmapST").
class LightmapSTTracker
{
public:
    // Starts at the default and sends it.
    explicit LightmapSTTracker(BatchRenderer& batch);
    // (1, 1, 0, 0) for both.
    void SetDefault();
    // A renderer with a lightmap that is not statically batched sends its own scale-offsets; any
    // other gets the default (a static batch has its lightmap coordinates baked in).
    void SetForRenderer(const BaseRenderer& renderer, bool staticallyBatched);

private:
    void Send(const Vector4f& lightmapST, const Vector4f& dynamicLightmapST);

    BatchRenderer& m_Batch;
    Vector4f m_Current[2];
    bool m_IsDefault = false;
};

// The vertex-lit form, called for every draw: the device gets the renderer's static lightmap
// scale-offset (and the lightmap texture matrix it derives) when the renderer has a lightmap and is
// not statically batched, else (1, 1, 0, 0).
void SetVertexLitLightmapST(const BaseRenderer& renderer, GfxDevice& device, bool staticallyBatched);

// The reflections a renderer samples: "zolva_SpecCube0" and "zolva_SpecCube1" with their decode
// values ("_HDR"), box corners ("_BoxMax", "_BoxMin") and probe positions ("_ProbePosition").
// The weight of the first against the second goes into both "_BoxMin" w components, the box
// projection flag into "_ProbePosition" w.
class ReflectionProbeTracker
{
public:
    explicit ReflectionProbeTracker(BatchRenderer& batch);
    // The renderer's probes through the lighting hooks (the default reflection for usage 0);
    // nothing without them. The default reflection is taken to stay as it is while one tracker
    // lives (one loop's draws): a run of renderers without probes asks for it once.
    void SetForRenderer(const BaseRenderer& renderer, const AABB& worldBounds);
    // Sends info when it differs from what was sent last.
    void Set(const ReflectionProbeBlendInfo& info);

private:
    BatchRenderer& m_Batch;
    ReflectionProbeBlendInfo m_Current;
    bool m_Sent = false;
    // What was sent last is the default reflection.
    bool m_SentDefault = false;
    // Per probe: the decode, box maximum, box minimum and position vectors, -1 when unknown.
    int m_Vectors[2][4];
    int m_Textures[2];
};
