#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/TransferSlots.h"

enum
{
    kQualitySettingsClassID = 47
};

// One quality level. A record made without data has the values of the "Fastest" level.
// In memory vSyncCount sits after antiAliasing; the stored order puts it after the booleans.
struct QualitySetting
{
    std::string name = "Fastest";
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split{1.0f / 15.0f, 0.2f, 7.0f / 15.0f};
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    int32_t vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    // Version 2; a stored version 1 carries the bool "syncToVBL" in place of vSyncCount. A
    // version 1 record without it keeps the vSyncCount it had before the read.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The built-in levels by index: 0 "Fastest", 1 "Fast", 2 "Simple", 3 "Good", 4 "Beautiful",
// 5 "Fantastic".
enum
{
    kBuiltinQualityLevelCount = 6
};
QualitySetting GetBuiltinQualitySetting(int index);
const char* GetBuiltinQualityLevelName(int index);

// Where QualitySettings::ApplySettings hands the values that live in other owners. Each owner
// (textures, the LOD group manager, the screen manager with the VR device) fills its entries when
// it starts and clears them when it stops; an empty entry is skipped, so an absent owner just
// does not hear about the change.
struct QualitySettingsTargets
{
    void (*setAnisotropicMode)(int mode) = nullptr;
    // A changed limit uploads every texture again when reload is set.
    void (*setMasterTextureLimit)(int limit, bool reload) = nullptr;
    void (*setLODBias)(float bias) = nullptr;
    void (*setMaximumLODLevel)(int level) = nullptr;
    // Requests the screen's resolution again; then the VR device is re-created.
    void (*reapplyScreenResolution)() = nullptr;
    void (*recreateVRDevice)() = nullptr;
};

void SetQualitySettingsTargets(const QualitySettingsTargets& targets);
const QualitySettingsTargets& GetQualitySettingsTargets();

// The project-wide list of quality levels and the index of the current one; game-manager slot 11,
// loaded from "mainData". Readers take the current level's fields when they need them; nothing
// caches them. Main thread only.
class QualitySettings : public GlobalGameManager
{
public:
    // The factory's manager has no levels; SetDefaults or a read fills them.
    explicit QualitySettings(MemLabelId label);
    ~QualitySettings() override;

    // Selects the level stored in the preference "ZolvaGraphicsQuality" (the loaded index when
    // none is stored) and applies it.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Repairs out-of-range data silently; an empty list gets a copy of "Good".
    void CheckConsistency() override;
    // The six built-in levels with "Fantastic" current.
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kQualitySettingsClassID; }

    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "QualitySettings"; }
    // Version 5; older stored versions are upgraded by the checked read.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Pushes the current level into the owners of textures, LOD selection and, when checkScreen is
    // set and the level at previousIndex differs in anti-aliasing or vertical sync, the screen.
    void ApplySettings(int previousIndex, bool checkScreen);
    // The current level's maximum LOD level, raised to the stripped floor while playing.
    int GetEffectiveMaximumLODLevel() const;

    // Stores the distance in the current level; a negative distance stores 0.
    void SetShadowDistance(float distance);
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }

    // The current level; the list is never empty after the consistency check.
    const QualitySetting& GetCurrent() const { return m_QualitySettings[size_t(m_CurrentQuality)]; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    int GetLevelCount() const { return int(m_QualitySettings.size()); }
    const QualitySetting& GetLevel(int index) const { return m_QualitySettings[size_t(index)]; }

    std::vector<QualitySetting>& GetLevelsForEditing() { return m_QualitySettings; }
    void SetCurrentIndexForEditing(int index) { m_CurrentQuality = index; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    template<class TransferFunction>
    void TransferOlderVersions(TransferFunction& transfer);

    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;
};

// The manager of slot 11; callers rely on it being loaded.
QualitySettings& GetQualitySettings();
// The same slot, null while no manager is loaded.
QualitySettings* GetQualitySettingsPtr();

template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    constexpr uint32_t kLevelFieldFlags = 0x800;
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kLevelFieldFlags);
    transfer.Transfer(pixelLightCount, "pixelLightCount", kLevelFieldFlags);
    transfer.Transfer(shadows, "shadows", kLevelFieldFlags);
    transfer.Transfer(shadowResolution, "shadowResolution", kLevelFieldFlags);
    transfer.Transfer(shadowProjection, "shadowProjection", kLevelFieldFlags);
    transfer.Transfer(shadowCascades, "shadowCascades", kLevelFieldFlags);
    transfer.Transfer(shadowDistance, "shadowDistance", kLevelFieldFlags);
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split", kLevelFieldFlags);
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split", kLevelFieldFlags);
    transfer.Transfer(blendWeights, "blendWeights", kLevelFieldFlags);
    transfer.Transfer(textureQuality, "textureQuality", kLevelFieldFlags);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", kLevelFieldFlags);
    transfer.Transfer(antiAliasing, "antiAliasing", kLevelFieldFlags);
    transfer.Transfer(softParticles, "softParticles", kLevelFieldFlags);
    transfer.Transfer(softVegetation, "softVegetation", kLevelFieldFlags | 0x1);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes", kLevelFieldFlags);
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition", kLevelFieldFlags);
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", kLevelFieldFlags);
    transfer.Transfer(lodBias, "lodBias", kLevelFieldFlags);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", kLevelFieldFlags);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", kLevelFieldFlags);
    transfer.Align();
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); transfer.DidReadLastProperty(); })
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            bool syncToVBL = false;
            transfer.Transfer(syncToVBL, "syncToVBL");
            if (transfer.DidReadLastProperty())
                vSyncCount = syncToVBL ? 1 : 0;
        }
    }
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    constexpr uint32_t kManagerFieldFlags = 0x800;
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kManagerFieldFlags);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", kManagerFieldFlags);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(4); })
    {
        if (transfer.IsVersionSmallerOrEqual(4))
            TransferOlderVersions(transfer);
    }
}

// Versions 4 and older chose the level per platform; version 3 and older stored the six levels as
// six fields; version 2 and older had no shadow projection choice (0).
template<class TransferFunction>
void QualitySettings::TransferOlderVersions(TransferFunction& transfer)
{
    // Of the per-platform choices (standalone, web player, mobile, editor) only the mobile one
    // decides anything in this player.
    int32_t defaultMobileQuality = 2;
    transfer.Transfer(defaultMobileQuality, "m_DefaultMobileQuality");
    if (transfer.IsVersionSmallerOrEqual(3))
    {
        std::vector<QualitySetting> levels;
        for (int i = 0; i < kBuiltinQualityLevelCount; ++i)
        {
            levels.push_back(GetBuiltinQualitySetting(i));
            transfer.Transfer(levels.back(), GetBuiltinQualityLevelName(i));
        }
        m_QualitySettings = std::move(levels);
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            for (QualitySetting& level : m_QualitySettings)
                level.shadowProjection = 0;
        }
    }
    m_CurrentQuality = defaultMobileQuality;
    if (m_QualitySettings.size() == size_t(kBuiltinQualityLevelCount))
    {
        for (int i = 0; i < kBuiltinQualityLevelCount; ++i)
            m_QualitySettings[size_t(i)].name = GetBuiltinQualityLevelName(i);
    }
}
