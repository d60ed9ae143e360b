/*
 * Feeds per-object lighting values to the shaders between draws and keeps redundant writes, and
 * the batch breaks they cause, to a minimum. The trackers follow one pattern: compare with the
 * cached value, flush the pending instances, then store and send. The flush has to come before the
 * send, because queued instances still rely on the old values. Constructors send or look up their
 * starting state without flushing, while the LOD fade and vertex-lit functions cache nothing and
 * write on every call.
 */
#include "Runtime/Cameras/RenderLoops/PerObjectShaderParams.h"

#include <cmath>
#include <cstring>

#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/BatchRenderer.h"
#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/BaseRenderer.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Built-in vector indices of the per-object values beside the static lightmap scale-offset.
enum
{
    kShaderVecDynamicLightmapST = 60,
    // SHAr, SHAg, SHAb, SHBr, SHBg, SHBb, SHC in turn.
    kShaderVecSHAr = 61
};

void FlushIfPending(BatchRenderer& batch)
{
    if (batch.HasPendingInstances())
        batch.Flush();
}

void SendBuiltinVector(BatchRenderer& batch, int index, const Vector4f& value)
{
    batch.GetBuiltinParams().SetVector(index, value);
    const float components[4] = {value.x, value.y, value.z, value.w};
    // The property block addresses the same vector by its index with kBuiltinVectorBit set, so
    // both stores receive one value under matching numbers.
    batch.GetProperties().SetVector(FastPropertyName::FromIndex(int32_t(kBuiltinVectorBit | uint32_t(index))), components);
}

const Vector4f kDefaultLightmapST(1.0f, 1.0f, 0.0f, 0.0f);

// Below 0xFFFE in either half: 0xFFFE and 0xFFFF both mean no lightmap.
bool HasLightmap(const BaseRenderer& renderer)
{
    // Negative indices are rejected as well, and one valid half is enough: static 0xFFFF with
    // dynamic 0 still counts as lightmapped.
    const int staticIndex = renderer.GetLightmapIndexInt(0);
    const int dynamicIndex = renderer.GetLightmapIndexInt(1);
    return (staticIndex >= 0 && staticIndex < 0xFFFE) || (dynamicIndex >= 0 && dynamicIndex < 0xFFFE);
}
} // namespace

void SetLODFadeParams(GfxDevice& device, ShaderGlobalState& passState, float fade)
{
    device.SetLODFade(std::fabs(fade));
    // Both keywords are cleared first, so a sign change between two objects cannot leave the two
    // enabled together. A fade of -0.25 sends 0.25 and ends with only the percentage keyword on.
    passState.keywords.Disable(kKeywordLODFadePercentage);
    passState.keywords.Disable(kKeywordLODFadeCrossfade);
    if (fade > 0.0f)
        passState.keywords.Enable(kKeywordLODFadeCrossfade);
    else if (fade < 0.0f)
        passState.keywords.Enable(kKeywordLODFadePercentage);
}

SHTracker::SHTracker(BatchRenderer& batch) : m_Batch(batch)
{
    std::memset(m_Zero, 0, sizeof(m_Zero));
    std::memset(m_Current, 0, sizeof(m_Current));
    Send();
}

// The pointer test is a shortcut for callers passing GetZero(); a zero array of their own still
// reaches the word comparison. That comparison is bitwise, so 0.0 and -0.0 count as different and
// cause a flush.
void SHTracker::Set(const float coefficients[kSHCoefficientCount])
{
    // The zero set never changes.
    if (coefficients == m_Zero && m_CurrentIsZero)
        return;
    if (std::memcmp(coefficients, m_Current, sizeof(m_Current)) == 0)
        return;
    std::memcpy(m_Current, coefficients, sizeof(m_Current));
    m_CurrentIsZero = std::memcmp(m_Current, m_Zero, sizeof(m_Current)) == 0;
    FlushIfPending(m_Batch);
    Send();
}

void SHTracker::Send()
{
    // Repacks nine coefficients per channel into the seven shader vectors: three with the linear
    // and constant terms, three with four quadratic terms each, and one with the last quadratic
    // term of all channels. Green, channel 1, reads c[9] to c[17] and lands in vectors 62 and 65.
    const float* c = m_Current;
    for (int channel = 0; channel < 3; ++channel)
    {
        const float* k = c + channel * 9;
        // The k[6] term stands for k[6] * (3z² - 1); its constant part is folded in here and its
        // z² part is sent below as 3 * k[6]. With k[0] = 0.5 and k[6] = 0.1, w is 0.4 and the z²
        // factor 0.3, which at z = 1 sum to 0.7 = 0.5 + 0.1 * 2.
        SendBuiltinVector(m_Batch, kShaderVecSHAr + channel, Vector4f(k[3], k[1], k[2], k[0] - k[6]));
    }
    for (int channel = 0; channel < 3; ++channel)
    {
        const float* k = c + channel * 9;
        SendBuiltinVector(m_Batch, kShaderVecSHAr + 3 + channel, Vector4f(k[4], k[5], 3.0f * k[6], k[7]));
    }
    SendBuiltinVector(m_Batch, kShaderVecSHAr + 6, Vector4f(c[8], c[17], c[26], 1.0f));
}

LightmapSTTracker::LightmapSTTracker(BatchRenderer& batch) : m_Batch(batch)
{
    SetDefault();
}

// Sends unconditionally and without a flush; SetForRenderer flushes before it calls this, and
// another caller with instances pending has to do the same.
void LightmapSTTracker::SetDefault()
{
    Send(kDefaultLightmapST, kDefaultLightmapST);
    m_IsDefault = true;
}

void LightmapSTTracker::SetForRenderer(const BaseRenderer& renderer, bool staticallyBatched)
{
    if (!HasLightmap(renderer) || staticallyBatched)
    {
        if (!m_IsDefault)
        {
            FlushIfPending(m_Batch);
            SetDefault();
        }
        return;
    }
    const Vector4f& lightmapST = renderer.GetLightmapST(0);
    const Vector4f& dynamicLightmapST = renderer.GetLightmapST(1);
    // The values are compared only when the last send came from a renderer. After a default, a
    // lightmapped renderer sends its own pair even if it happens to be (1, 1, 0, 0).
    if (!m_IsDefault && lightmapST == m_Current[0] && dynamicLightmapST == m_Current[1])
        return;
    FlushIfPending(m_Batch);
    Send(lightmapST, dynamicLightmapST);
    m_IsDefault = false;
}

void LightmapSTTracker::Send(const Vector4f& lightmapST, const Vector4f& dynamicLightmapST)
{
    m_Current[0] = lightmapST;
    m_Current[1] = dynamicLightmapST;
    SendBuiltinVector(m_Batch, kShaderVecLightmapST, lightmapST);
    SendBuiltinVector(m_Batch, kShaderVecDynamicLightmapST, dynamicLightmapST);
}

void SetVertexLitLightmapST(const BaseRenderer& renderer, GfxDevice& device, bool staticallyBatched)
{
    device.SetLightmapST(HasLightmap(renderer) && !staticallyBatched ? renderer.GetLightmapST(0) : kDefaultLightmapST);
}

ReflectionProbeTracker::ReflectionProbeTracker(BatchRenderer& batch) : m_Batch(batch)
{
    const char* const vectors[2][4] = {
        {"zolva_SpecCube0_HDR", "zolva_SpecCube0_BoxMax", "zolva_SpecCube0_BoxMin", "zolva_SpecCube0_ProbePosition"},
        {"zolva_SpecCube1_HDR", "zolva_SpecCube1_BoxMax", "zolva_SpecCube1_BoxMin", "zolva_SpecCube1_ProbePosition"}};
    const char* const textures[2] = {"zolva_SpecCube0", "zolva_SpecCube1"};
    for (int probe = 0; probe < 2; ++probe)
    {
        for (int i = 0; i < 4; ++i)
        {
            // Preset to -1 because Set skips negative indices, so a parameter that is not found is
            // simply not sent.
            m_Vectors[probe][i] = -1;
            FindBuiltinVectorParam(vectors[probe][i], m_Vectors[probe][i]);
        }
        m_Textures[probe] = -1;
        FindBuiltinTexEnvParam(textures[probe], m_Textures[probe]);
    }
}

void ReflectionProbeTracker::SetForRenderer(const BaseRenderer& renderer, const AABB& worldBounds)
{
    // Without the probes' code no reflection is sent at all, not even an empty one.
    const HookTable<LightingHooks>& table = GetLightingHookTable();
    const LightingHooks& lighting = table.Get();
    if (!table.IsSet(&LightingHooks::findReflectionProbes) || !table.IsSet(&LightingHooks::getDefaultReflectionData))
        return;
    ReflectionProbeBlendInfo info;
    const int usage = renderer.GetReflectionProbeUsage();
    if (usage > 0)
    {
        // Probes depend on the renderer's bounds and anchor, so they are searched for on each
        // call; Set then drops a result equal to the last one.
        lighting.findReflectionProbes(worldBounds, renderer.GetProbeAnchor().Resolve(), usage, info);
        Set(info);
        return;
    }
    if (m_SentDefault)
        return;
    lighting.getDefaultReflectionData(info);
    Set(info);
    m_SentDefault = true;
}

void ReflectionProbeTracker::Set(const ReflectionProbeBlendInfo& info)
{
    // SetForRenderer marks the default reflection itself once this returns.
    m_SentDefault = false;
    // m_Sent guards the first call, when m_Current holds nothing that was sent. The comparison
    // covers the raw bytes of the structure, so any difference in them leads to a new send.
    if (m_Sent && std::memcmp(&info, &m_Current, sizeof(info)) == 0)
        return;
    FlushIfPending(m_Batch);
    m_Current = info;
    m_Sent = true;
    for (int probe = 0; probe < 2; ++probe)
    {
        const ReflectionProbeEntry& entry = info.probes[probe];
        const int* vectors = m_Vectors[probe];
        // The box arrives as centre and half size: centre (0, 2, 0) with extent (5, 2, 5) gives
        // corners (5, 4, 5) and (-5, 0, -5).
        const Vector3f max = entry.boxCenter + entry.boxExtent;
        const Vector3f min = entry.boxCenter - entry.boxExtent;
        // The first probe's blend weight rides in its box minimum; the other w values are 1.
        const float weight = probe == 0 ? info.weight : 1.0f;
        const Vector4f values[4] = {entry.hdr, Vector4f(max.x, max.y, max.z, 1.0f), Vector4f(min.x, min.y, min.z, weight),
                                    Vector4f(entry.position.x, entry.position.y, entry.position.z, entry.boxProjection)};
        for (int i = 0; i < 4; ++i)
        {
            if (vectors[i] >= 0)
                SendBuiltinVector(m_Batch, vectors[i], values[i]);
        }
        if (m_Textures[probe] >= 0)
            AssignTextureToSlot(m_Batch.GetBuiltinParams().texEnvs[m_Textures[probe]], FindTextureByID(entry.texture), -1, -1);
    }
}
