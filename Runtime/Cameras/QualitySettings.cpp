/*
 * Keeps the list of quality levels valid and hands the current level's values to the parts of the
 * engine that use them. SetDefaults or a read fills the list, CheckConsistency repairs it, and
 * AwakeAfterLoad then picks the current index and calls ApplySettings. That order matters, because
 * GetCurrent indexes the list without a check. Values go out through one static table of function
 * pointers, while the vertical sync count is fetched by a query function instead.
 */
#include "Runtime/Cameras/QualitySettings.h"

#include <algorithm>

#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/iOS/PlayerPrefs.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/TransferSlots.h"

namespace
{
// Same order as kBuiltinLevels. The names are also the field names under which version 3 and older
// data stores the levels, so changing one stops that level from being read.
const char* const kBuiltinLevelNames[kBuiltinQualityLevelCount] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};

// The built-in levels' values where they differ from a default record; the cascade splits and the
// shadow projection are the same in every level.
struct BuiltinLevelValues
{
    // The rows of kBuiltinLevels fill these members by position, so a member added or moved here
    // needs the same change in every row.
    int32_t pixelLightCount, shadows, shadowResolution, shadowCascades;
    float shadowDistance;
    int32_t blendWeights, textureQuality, anisotropicTextures, antiAliasing;
    bool softParticles, softVegetation, realtimeReflectionProbes, billboardsFaceCameraPosition;
    int32_t vSyncCount;
    float lodBias;
    int32_t particleRaycastBudget;
};

const BuiltinLevelValues kBuiltinLevels[kBuiltinQualityLevelCount] = {
    {0, 0, 0, 1, 15.0f, 1, 1, 0, 0, false, false, false, false, 0, 0.3f, 4},
    {0, 0, 0, 1, 20.0f, 2, 0, 0, 0, false, false, false, false, 0, 0.4f, 16},
    {1, 1, 0, 1, 20.0f, 2, 0, 1, 0, false, false, false, false, 0, 0.7f, 64},
    {2, 2, 1, 2, 40.0f, 2, 0, 1, 0, false, true, true, true, 1, 1.0f, 256},
    {3, 2, 2, 2, 70.0f, 4, 0, 2, 2, true, true, true, true, 1, 1.5f, 1024},
    {4, 2, 2, 4, 150.0f, 4, 0, 2, 2, true, true, true, true, 1, 2.0f, 4096}};

const int kGoodLevelIndex = 3;
const int kFantasticLevelIndex = 5;

QualitySettingsTargets s_Targets;

// The upper bound is applied last and wins if the bounds cross, so callers must pass low <= high.
int32_t ClampInt(int32_t value, int32_t low, int32_t high)
{
    return std::min(std::max(value, low), high);
}

void RepairLevel(QualitySetting& level)
{
    level.pixelLightCount = std::max(level.pixelLightCount, 0);
    level.shadows = ClampInt(level.shadows, 0, 2);
    level.shadowResolution = ClampInt(level.shadowResolution, 0, 3);
    level.shadowProjection = ClampInt(level.shadowProjection, 0, 1);
    level.shadowCascades = ClampInt(level.shadowCascades, 1, 4);
    if (level.shadowCascades == 3)
        level.shadowCascades = 2;
    // Rounds down to 0, 2, 4 or 8 samples: 1 gives 0, 3 gives 2, 5 gives 4 and 16 gives 8.
    if (level.antiAliasing <= 1)
        level.antiAliasing = 0;
    else if (level.antiAliasing < 4)
        level.antiAliasing = 2;
    else if (level.antiAliasing < 8)
        level.antiAliasing = 4;
    else
        level.antiAliasing = 8;
    if (level.shadowDistance < 0.0f)
        level.shadowDistance = 0.0f;
    // Together with the next step this leaves 1, 2 or 4: a stored 3 drops to 2, a stored 9 to 4.
    level.blendWeights = ClampInt(level.blendWeights, 1, 4);
    if (level.blendWeights == 3)
        level.blendWeights = 2;
    level.textureQuality = ClampInt(level.textureQuality, 0, 10);
    level.anisotropicTextures = ClampInt(level.anisotropicTextures, 0, 3);
    level.vSyncCount = ClampInt(level.vSyncCount, 0, 2);
    // Written so that NaN fails the test too.
    if (!(level.lodBias > 0.0f))
        level.lodBias = 0.0f;
    level.maximumLODLevel = ClampInt(level.maximumLODLevel, 0, 7);
}
} // namespace

// The index must be 0 to 5; it is not checked. Fields the table lacks, such as shadowProjection
// and maximumLODLevel, keep the values of a default record.
QualitySetting GetBuiltinQualitySetting(int index)
{
    const BuiltinLevelValues& values = kBuiltinLevels[index];
    QualitySetting level;
    level.name = kBuiltinLevelNames[index];
    level.pixelLightCount = values.pixelLightCount;
    level.shadows = values.shadows;
    level.shadowResolution = values.shadowResolution;
    level.shadowCascades = values.shadowCascades;
    level.shadowDistance = values.shadowDistance;
    level.blendWeights = values.blendWeights;
    level.textureQuality = values.textureQuality;
    level.anisotropicTextures = values.anisotropicTextures;
    level.antiAliasing = values.antiAliasing;
    level.softParticles = values.softParticles;
    level.softVegetation = values.softVegetation;
    level.realtimeReflectionProbes = values.realtimeReflectionProbes;
    level.billboardsFaceCameraPosition = values.billboardsFaceCameraPosition;
    level.vSyncCount = values.vSyncCount;
    level.lodBias = values.lodBias;
    level.particleRaycastBudget = values.particleRaycastBudget;
    return level;
}

const char* GetBuiltinQualityLevelName(int index)
{
    return kBuiltinLevelNames[index];
}

void SetQualitySettingsTargets(const QualitySettingsTargets& targets)
{
    // Replaces the whole table, so an owner that changes just its own entries must start from a
    // copy of GetQualitySettingsTargets, or it wipes the others' entries.
    s_Targets = targets;
}

const QualitySettingsTargets& GetQualitySettingsTargets()
{
    return s_Targets;
}

QualitySettings::QualitySettings(MemLabelId label) : GlobalGameManager(label)
{
}

QualitySettings::~QualitySettings() = default;

ZOLVA_DEFINE_TRANSFER_SLOTS(QualitySettings)

void QualitySettings::SetDefaults()
{
    // Without this, a second call would append six more levels.
    m_QualitySettings.clear();
    for (int i = 0; i < kBuiltinQualityLevelCount; ++i)
        m_QualitySettings.push_back(GetBuiltinQualitySetting(i));
    m_CurrentQuality = kFantasticLevelIndex;
}

void QualitySettings::CheckConsistency()
{
    // Must come before the index is clamped, so that size - 1 is at least 0. An empty list with
    // index 7 ends as one level and index 0; six levels with index 7 end at index 5.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(GetBuiltinQualitySetting(kGoodLevelIndex));
    for (QualitySetting& level : m_QualitySettings)
        RepairLevel(level);
    m_CurrentQuality = ClampInt(m_CurrentQuality, 0, int32_t(m_QualitySettings.size()) - 1);
}

void QualitySettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // The preference can name a level this list doesn't have: with six levels a stored 9 selects
    // 5, and a stored -2 selects 0. The list must not be empty here.
    int32_t stored = PlayerPrefs::GetInt("ZolvaGraphicsQuality", m_CurrentQuality);
    if (stored < 0)
        m_CurrentQuality = 0;
    else
        m_CurrentQuality = std::min(stored, int32_t(m_QualitySettings.size()) - 1);
    // There is no previous level to compare with, so the screen is left alone.
    ApplySettings(-1, false);
}

int QualitySettings::GetEffectiveMaximumLODLevel() const
{
    int level = GetCurrent().maximumLODLevel;
    // With a level value of 0 and a stripped value of 2, the result is 2 in play mode and 0
    // otherwise.
    if (IsPlayMode())
        level = std::max(level, int(m_StrippedMaximumLODLevel));
    return level;
}

void QualitySettings::ApplySettings(int previousIndex, bool checkScreen)
{
    // A reference into the level list, so the functions called below must not add or remove
    // levels.
    const QualitySetting& current = GetCurrent();
    if (s_Targets.setAnisotropicMode != nullptr)
        s_Targets.setAnisotropicMode(current.anisotropicTextures);
    if (s_Targets.setMasterTextureLimit != nullptr)
        s_Targets.setMasterTextureLimit(current.textureQuality, true);
    if (s_Targets.setLODBias != nullptr)
        s_Targets.setLODBias(current.lodBias);
    if (s_Targets.setMaximumLODLevel != nullptr)
        s_Targets.setMaximumLODLevel(GetEffectiveMaximumLODLevel());
    // The caller changes m_CurrentQuality first and passes the old index; the values above have
    // been handed over by now in any case.
    if (!checkScreen || previousIndex < 0 || previousIndex >= GetLevelCount())
        return;
    const QualitySetting& previous = m_QualitySettings[size_t(previousIndex)];
    // Going from "Fast" to "Simple" changes neither value and stops here; "Good" to "Beautiful"
    // raises antiAliasing from 0 to 2 and goes on.
    bool screenChanged = previous.antiAliasing != current.antiAliasing || previous.vSyncCount != current.vSyncCount;
    if (!screenChanged)
        return;
    if (s_Targets.reapplyScreenResolution != nullptr)
        s_Targets.reapplyScreenResolution();
    if (s_Targets.recreateVRDevice != nullptr)
        s_Targets.recreateVRDevice();
}

void QualitySettings::SetShadowDistance(float distance)
{
    m_QualitySettings[size_t(m_CurrentQuality)].shadowDistance = std::max(distance, 0.0f);
}

void QualitySettings::RegisterClass()
{
    // The parent class needs its record first; the test avoids registering it twice.
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kQualitySettingsClassID, kGlobalGameManagerClassID, "QualitySettings", sizeof(QualitySettings),
                          &Object::ProduceHelper<QualitySettings>, false);
}

namespace
{
int CurrentVSyncCount()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings ? settings->GetCurrent().vSyncCount : 0;
}
} // namespace

void QualitySettings::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kQualitySettingsClassID, &QualitySettings::RegisterClass, nullptr, nullptr, nullptr);
    // Passing a function instead of a number means each query reads the level that is current at
    // that moment, and gets 0 while no manager is loaded.
    SetVSyncCountQuery(&CurrentVSyncCount);
}

QualitySettings* GetQualitySettingsPtr()
{
    // The cast is unchecked, so this slot may hold nothing but a QualitySettings or null.
    return static_cast<QualitySettings*>(GetGameManagerAt(kGameManagerSlotQualitySettings));
}

QualitySettings& GetQualitySettings()
{
    return *GetQualitySettingsPtr();
}
