#pragma once

#include <cstdint>

#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Lighting/RealtimeGISceneMapping.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class LightProbes;
class LoadedObjectQueue;
class Texture2D;
struct SphericalHarmonicsL2;

// One baked lightmap: its colour texture and its indirect (directional) texture.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

// The realtime-GI parameters a scene stores; the lightmap settings only keep and hand them on.
struct GISettings
{
    enum
    {
        kVersion = 2
    };

    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    static const char* GetTypeString() { return "GISettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kVersion);
        transfer.Transfer(m_BounceScale, "m_BounceScale");
        transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
        transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
        transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
        transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
        transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
        transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
        transfer.Align();
        // Version 1 had a dynamic-environment switch instead of the lighting mode.
        if (transfer.IsOldVersion(1))
        {
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = dynamicEnvironment ? 0 : 1;
        }
    }
};

// A scene's baked lighting (game-manager slot 22): the lightmaps renderers index, the light-probe
// asset, the realtime-GI settings and the renderer/system mapping of realtime GI. The render loops
// read its lightmap tables and probe lighting through LightingHooks. An additively loaded scene's
// lightmaps are merged into the open scene's manager and the newcomer destroyed. One per loaded
// scene; the scene owns it. Main thread.
class LightmapSettings : public LevelGameManager
{
public:
    enum
    {
        kClassID = 157,
        kVersion = 5,
        kMaxLightmaps = 254,
        kGIUpdateModeOff = 2
    };

    explicit LightmapSettings(MemLabelId label);
    ~LightmapSettings() override;

    // Lightmap mode 1, runtime CPU usage 25, the GI settings' defaults; nothing else changes.
    void SetDefaults() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "LightmapSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        LevelGameManager::Transfer(transfer);
        transfer.SetVersion(kVersion);
        transfer.Transfer(m_RealtimeGISceneMapping, "m_RealtimeGISceneMapping");
        transfer.Transfer(m_LightProbes, "m_LightProbes");
        transfer.Transfer(m_Lightmaps, "m_Lightmaps");
        transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
        transfer.Align();
        transfer.Transfer(m_GISettings, "m_GISettings");
        transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
        if (m_GIUpdateMode == kGIUpdateModeOff)
            TurnRealtimeLightmapsOff();
    }

    RealtimeGISceneMapping& GetRealtimeGISceneMapping() { return m_RealtimeGISceneMapping; }
    GISettings& GetGISettings() { return m_GISettings; }
    // Null when the asset does not resolve.
    LightProbes* GetLightProbes() const;
    void SetLightProbes(LightProbes* probes);
    bool HasLightProbes() const;
    bool HasLightProbeTetrahedra() const;
    // 0 in every state: the branches of mode 1 are never taken with this manager.
    int GetLightmapsModeForRendering() const { return 0; }
    int GetLightmapFlagForCulling() const { return 0; }
    int GetLightmapsMode() const { return m_LightmapsMode; }
    int GetGIUpdateMode() const { return m_GIUpdateMode; }
    void SetGIUpdateMode(int mode) { m_GIUpdateMode = mode; }
    int GetRuntimeCPUUsage() const { return m_RuntimeCPUUsage; }
    // The share of the processors realtime GI's workers may use, in percent.
    void SetRuntimeCPUUsage(int usage) { m_RuntimeCPUUsage = usage; }

    // The first lightmap's HDR decode vector (its colour space only in a linear project), or
    // that of a plain texture without lightmaps.
    Vector4f GetLightmapDecodeValues() const;
    // (5, 1/2.2, 0, 0) in a gamma project, else (5, 1, 0, 0).
    static Vector4f GetDefaultHDRDecodeValues();

    // Require the probe asset (HasLightProbes).
    void GetInterpolatedLightProbe(const Vector3f& position, int& hint, SphericalHarmonicsL2& coefficients) const;
    void GetLightProbeCoefficients(int index, SphericalHarmonicsL2& coefficients) const;

    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    // Appends up to the 254-lightmap limit (logging what is left out) and rebuilds the texture table.
    void AppendLightmaps(const LightmapData* lightmaps, int count);
    // Copies the realtime-GI output textures, one triple per system atlas; null entries become black.
    void SetDynamicLightmapTextures(const DynamicLightmapTriple* textures, int count);
    // The lists and decode values the render loops read; valid until the lightmaps change.
    const LightmapTables& GetTables();

    // After an additive load (modes 1 and 5): the newcomer's lightmaps are appended here with its
    // renderers' indices moved past the open ones, and the newcomer destroyed.
    static void OnSceneObjectsLoaded(const char* path, LoadedObjectQueue& loaded, int loadMode);
    static void MergeAdditiveSceneLightmaps(LoadedObjectQueue& loaded);
    // Adds the current manager's lightmap count to the loaded renderers' indices below 0xFFFE.
    static void OffsetLightmapIndices(LoadedObjectQueue& loaded);
    static void InstallSceneLoadCallback();
    static void RemoveSceneLoadCallback();

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    void RebuildLightmapTextures();
    void TurnRealtimeLightmapsOff();

    dynamic_array<LightmapPair> m_LightmapTextures;
    dynamic_array<DynamicLightmapTriple> m_DynamicLightmapTextures;
    PPtr<LightProbes> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    int32_t m_GIUpdateMode = 1;
    int32_t m_LightmapsMode = 1;
    GISettings m_GISettings;
    RealtimeGISceneMapping m_RealtimeGISceneMapping;
    int32_t m_RuntimeCPUUsage = 25;
    LightmapTables m_Tables;
};

// The loaded scene's lightmap settings, or null.
LightmapSettings* GetLightmapSettingsPtr();
// The current manager's GI settings; the defaults without one.
const GISettings& GetGISettings();
// The renderer's light-probe lighting at position into coefficients: blended at its cell (usage 1,
// keeping its cell as hint) or its fixed probe (usage 2). False without probes or for other usages.
bool GetRendererLightProbe(BaseRenderer& renderer, const Vector3f& position, SphericalHarmonicsL2& coefficients);
