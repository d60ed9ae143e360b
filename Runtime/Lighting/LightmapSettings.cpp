/*
 * Turns a scene's stored lightmaps, light-probe reference and realtime-GI settings into what
 * rendering reads. After a load, AwakeAfterLoad resolves the texture references into a parallel
 * table of pointers, which GetTables publishes with its decode values. A callback installed at
 * startup handles additive loads by shifting the new renderers' lightmap indices, appending the
 * new lightmaps to the current manager and destroying the newcomer. Both lightmap lists must match
 * in length and order, so a change to m_Lightmaps needs RebuildLightmapTextures after it. The free
 * functions reach the current manager through its game-manager slot.
 */
#include "Runtime/Lighting/LightmapSettings.h"

#include <algorithm>

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/SphericalHarmonicsL2.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/LoadedObjectQueue.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDecodeValues.h"

namespace
{
// The scene-load modes that keep the open scene.
enum
{
    kLoadAdditive = 1,
    kLoadAdditiveAlike = 5
};
// Lightmap indices that mean "none" and are never offset.
enum
{
    kFirstReservedLightmapIndex = 0xFFFE
};

// Instance ID 0 means no reference and skips the lookup; a reference that resolves to nothing also
// ends up black, so the result can stand in a table without a null.
Texture* TextureOrBlack(const PPtr<Texture2D>& reference)
{
    Texture2D* texture = reference.GetInstanceID() != 0 ? reference.Resolve() : nullptr;
    return texture != nullptr ? static_cast<Texture*>(texture) : GetBlackTexture();
}

Texture* TextureOrBlack(Texture* texture)
{
    return texture != nullptr ? texture : GetBlackTexture();
}

void InstallSceneLoadCallbackAtStartup(void*)
{
    LightmapSettings::InstallSceneLoadCallback();
}

void RemoveSceneLoadCallbackAtShutdown(void*)
{
    LightmapSettings::RemoveSceneLoadCallback();
}

// Constructed during static initialization, so the pair is known before startup runs; the wrappers
// above exist to fit the void* callback signature.
RuntimeInitCallbacks::Registration s_SceneLoadCallback(&InstallSceneLoadCallbackAtStartup,
                                                       &RemoveSceneLoadCallbackAtShutdown, 0);
} // namespace

LightmapSettings::LightmapSettings(MemLabelId label) : LevelGameManager(label) {}

LightmapSettings::~LightmapSettings() = default;

void LightmapSettings::TransferWrite(NativeStreamWriter& transfer) { Transfer(transfer); }
void LightmapSettings::TransferRemap(PPtrRemapper& transfer) { Transfer(transfer); }
void LightmapSettings::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }

// The renderer index is derived from the mapping, so it has to be built after Transfer has read
// it. The three reading passes each do this; writing, remapping and type trees do not need it.
void LightmapSettings::TransferRead(NativeStreamReader& transfer)
{
    Transfer(transfer);
    m_RealtimeGISceneMapping.BuildRendererIndex();
}

void LightmapSettings::TransferReadSwapped(SwappedStreamReader& transfer)
{
    Transfer(transfer);
    m_RealtimeGISceneMapping.BuildRendererIndex();
}

void LightmapSettings::TransferChecked(CheckedReader& transfer)
{
    Transfer(transfer);
    m_RealtimeGISceneMapping.BuildRendererIndex();
    // These corrections follow Transfer so that they override what it left in the fields. Version
    // 1 data gets both, versions 2 and 3 just the lightmap mode, version 4 neither.
    if (transfer.IsVersionSmallerOrEqual(3))
        m_LightmapsMode = 1;
    // The oldest layout predates realtime lightmaps.
    if (transfer.IsVersionSmallerOrEqual(1))
        TurnRealtimeLightmapsOff();
}

// Also called by Transfer when the update mode is kGIUpdateModeOff. Storing 1 uses that request
// up, so a later transfer leaves the two flags as it read them.
void LightmapSettings::TurnRealtimeLightmapsOff()
{
    m_GIUpdateMode = 1;
    m_GISettings.m_EnableBakedLightmaps = true;
    m_GISettings.m_EnableRealtimeLightmaps = false;
}

void LightmapSettings::SetDefaults()
{
    m_LightmapsMode = 1;
    m_RuntimeCPUUsage = 25;
    m_GISettings = GISettings();
}

// Textures are resolved here and not in Transfer, which handles the references alone.
void LightmapSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    LevelGameManager::AwakeAfterLoad(mode);
    RebuildLightmapTextures();
}

// Entry i must describe m_Lightmaps[i], because renderers address the table by index. A missing
// texture therefore becomes black and is not skipped: with the second of three missing, the third
// still sits at index 2.
void LightmapSettings::RebuildLightmapTextures()
{
    m_LightmapTextures.clear();
    m_LightmapTextures.reserve(m_Lightmaps.size());
    for (const LightmapData& data : m_Lightmaps)
        m_LightmapTextures.push_back(LightmapPair{TextureOrBlack(data.m_Lightmap), TextureOrBlack(data.m_IndirectLightmap)});
}

// Replaces the whole list; a count of 0 empties it. The old entries are cleared before the input
// is read, so textures must not point into this list.
void LightmapSettings::SetDynamicLightmapTextures(const DynamicLightmapTriple* textures, int count)
{
    m_DynamicLightmapTextures.clear();
    for (int i = 0; i < count; ++i)
        m_DynamicLightmapTextures.push_back(DynamicLightmapTriple{TextureOrBlack(textures[i].lightmap),
                                                                  TextureOrBlack(textures[i].directionality),
                                                                  TextureOrBlack(textures[i].normal)});
}

void LightmapSettings::AppendLightmaps(const LightmapData* lightmaps, int count)
{
    const int present = int(m_Lightmaps.size());
    int kept = count;
    // With 250 present and 10 offered, 260 exceeds 254 and the first 4 are kept. The clamp to 0
    // covers a list already at or over the limit, where the difference would be zero or negative.
    if (count + present > kMaxLightmaps)
    {
        kept = std::max(kMaxLightmaps - present, 0);
        ErrorStringMsg("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending only %i "
                       "lightmaps. Objects that use lightmaps past that limit won't get proper lightmaps.",
                       count, int(kMaxLightmaps), kept);
    }
    if (kept <= 0)
        return;
    // Reserving may move the storage, so lightmaps must not point into this manager's own list.
    m_Lightmaps.reserve(size_t(present + kept));
    for (int i = 0; i < kept; ++i)
        m_Lightmaps.push_back(lightmaps[i]);
    RebuildLightmapTextures();
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    return m_LightProbes.GetInstanceID() != 0 ? m_LightProbes.Resolve() : nullptr;
}

void LightmapSettings::SetLightProbes(LightProbes* probes)
{
    m_LightProbes = PPtr<LightProbes>(probes);
}

// An asset that resolves but holds no probes counts as having none.
bool LightmapSettings::HasLightProbes() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetProbeCount() > 0;
}

// Separate from HasLightProbes: an asset can hold probes without tetrahedra and then answers false
// here.
bool LightmapSettings::HasLightProbeTetrahedra() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetTetrahedraCount() > 0;
}

// GetTables publishes this one vector for the whole list, so the first lightmap speaks for all of
// them. If it does not resolve, the plain-texture values are used even when later entries would.
Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    const Texture2D* first = m_Lightmaps.empty() || m_Lightmaps[0].m_Lightmap.GetInstanceID() == 0
                                 ? nullptr
                                 : m_Lightmaps[0].m_Lightmap.Resolve();
    if (first == nullptr)
        return GetTextureDecodeValues(0, 0, 1.0f);
    const int colorSpace = GetActiveColorSpace() == 1 ? first->GetStoredColorSpace() : 0;
    return GetTextureDecodeValues(first->GetUsageMode(), colorSpace, 1.0f);
}

Vector4f LightmapSettings::GetDefaultHDRDecodeValues()
{
    return Vector4f(5.0f, GetActiveColorSpace() == 0 ? 0.45454547f : 1.0f, 0.0f, 0.0f);
}

void LightmapSettings::GetInterpolatedLightProbe(const Vector3f& position, int& hint,
                                                 SphericalHarmonicsL2& coefficients) const
{
    // The weights and hull parameter are results the probe lookup hands back and this caller
    // drops; the cell goes back to the caller through hint.
    float weights[4];
    float hullParameter = 0.0f;
    GetLightProbes()->GetInterpolatedProbe(position, hint, weights, hullParameter, coefficients,
                                           m_GISettings.m_IndirectOutputScale);
}

void LightmapSettings::GetLightProbeCoefficients(int index, SphericalHarmonicsL2& coefficients) const
{
    // Applies the same indirect scale as the interpolated path, so fixed and blended probes keep
    // the same brightness scale.
    GetLightProbes()->GetCoefficientsForShader(index, coefficients, m_GISettings.m_IndirectOutputScale);
}

// Refills one member on each call and returns a reference to it, so an earlier result changes too.
// The table pointers borrow the lists' storage; call again after an append or a new set of dynamic
// textures. directionalMode carries the stored mode, while giMode is the constant 0.
const LightmapTables& LightmapSettings::GetTables()
{
    Texture* black = GetBlackTexture();
    m_Tables.lightmaps = m_LightmapTextures.data();
    m_Tables.lightmapCount = m_LightmapTextures.size();
    m_Tables.dynamicLightmaps = m_DynamicLightmapTextures.data();
    m_Tables.dynamicLightmapCount = m_DynamicLightmapTextures.size();
    m_Tables.defaultLightmap = LightmapPair{black, black};
    m_Tables.defaultDynamicLightmap = DynamicLightmapTriple{black, black, black};
    m_Tables.directionalMode = m_LightmapsMode;
    m_Tables.giMode = GetLightmapsModeForRendering();
    m_Tables.hasLightProbes = HasLightProbes();
    m_Tables.lightmapDecode = GetLightmapDecodeValues();
    m_Tables.dynamicLightmapDecode = GetDefaultHDRDecodeValues();
    return m_Tables;
}

void LightmapSettings::OnSceneObjectsLoaded(const char*, LoadedObjectQueue& loaded, int loadMode)
{
    if (loadMode == kLoadAdditive || loadMode == kLoadAdditiveAlike)
        MergeAdditiveSceneLightmaps(loaded);
}

// Takes the first lightmap settings found among the loaded managers as the newcomer; without one
// there is nothing to merge.
void LightmapSettings::MergeAdditiveSceneLightmaps(LoadedObjectQueue& loaded)
{
    LightmapSettings* newcomer = nullptr;
    for (const LoadedObjectQueue::Entry& entry : loaded.GetBucket(LoadedObjectQueue::kManagersBucket))
    {
        Object* object = Object::IDToPointer(entry.instanceID, 0);
        if (object != nullptr && object->IsDerivedFrom(kClassID))
        {
            newcomer = static_cast<LightmapSettings*>(object);
            break;
        }
    }
    if (newcomer == nullptr)
        return;
    LightmapSettings* current = GetLightmapSettingsPtr();
    if (!newcomer->m_Lightmaps.empty() && current != nullptr && current != newcomer)
    {
        // Must run before the append, because the offset is the current list's length. With 3
        // lightmaps open and 2 arriving, indices 0 and 1 become 3 and 4, where the append then
        // places them; afterwards the offset would be 5.
        OffsetLightmapIndices(loaded);
        current->AppendLightmaps(newcomer->m_Lightmaps.data(), int(newcomer->m_Lightmaps.size()));
    }
    // Comes last because the append reads from the newcomer's list. A newcomer without lightmaps
    // is destroyed as well, but one that is itself the current manager stays.
    if (current != newcomer)
        DestroyObjectImmediately(newcomer, false);
}

void LightmapSettings::OffsetLightmapIndices(LoadedObjectQueue& loaded)
{
    const LightmapSettings* current = GetLightmapSettingsPtr();
    const int offset = current != nullptr ? int(current->m_Lightmaps.size()) : 0;
    // With no lightmaps open, the loaded indices already match.
    if (offset == 0)
        return;
    for (int bucket = 0; bucket < LoadedObjectQueue::kBucketCount; ++bucket)
    {
        if (bucket == LoadedObjectQueue::kManagersBucket)
            continue;
        for (const LoadedObjectQueue::Entry& entry : loaded.GetBucket(bucket))
        {
            Object* object = Object::IDToPointer(entry.instanceID, 0);
            if (object == nullptr || !object->IsDerivedFrom(kRendererClassID))
                continue;
            Renderer& renderer = *static_cast<Renderer*>(object);
            for (int slot = 0; slot < 2; ++slot)
            {
                const int index = renderer.GetLightmapIndexInt(slot);
                // With an offset of 3, index 0 becomes 3, while negative indices, 65534 and 65535
                // keep their value and so still mean no lightmap.
                if (index >= 0 && index < kFirstReservedLightmapIndex)
                    renderer.SetLightmapIndexInt(index + offset, slot);
            }
        }
    }
}

void LightmapSettings::InstallSceneLoadCallback()
{
    GetGlobalCallbacks().afterIntegrateLoadedObjects.Register(&LightmapSettings::OnSceneObjectsLoaded);
}

// Must name the same function as InstallSceneLoadCallback, or the registered entry would not be
// found.
void LightmapSettings::RemoveSceneLoadCallback()
{
    GetGlobalCallbacks().afterIntegrateLoadedObjects.Unregister(&LightmapSettings::OnSceneObjectsLoaded);
}

void LightmapSettings::RegisterClass()
{
    // The class record names its base by ID, so the base is registered first, unless another class
    // has already done so.
    if (Object::GetClassRecord(kLevelGameManagerClassID) == nullptr)
        LevelGameManager::RegisterClass();
    Object::RegisterClass(kClassID, kLevelGameManagerClassID, "LightmapSettings", sizeof(LightmapSettings),
                          &Object::ProduceHelper<LightmapSettings>, false);
}

void LightmapSettings::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &LightmapSettings::RegisterClass, nullptr, nullptr, nullptr);
}

// The slot holds a plain Object, so its class is checked before the cast; an empty slot or another
// class gives null.
LightmapSettings* GetLightmapSettingsPtr()
{
    Object* manager = GetGameManagerAt(kGameManagerSlotLightmapSettings);
    return manager != nullptr && manager->IsDerivedFrom(LightmapSettings::kClassID)
               ? static_cast<LightmapSettings*>(manager)
               : nullptr;
}

const GISettings& GetGISettings()
{
    // Static, so the returned reference stays valid when there is no manager. Otherwise the
    // reference points into the manager and lasts as long as it does.
    static const GISettings s_Defaults;
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetGISettings() : s_Defaults;
}

// The renderer's light-probe index has two meanings: under usage 1 it is the cell where the last
// search ended, under usage 2 the number of a fixed probe. When the result is false, coefficients
// is left untouched.
bool GetRendererLightProbe(BaseRenderer& renderer, const Vector3f& position, SphericalHarmonicsL2& coefficients)
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr || !settings->HasLightProbes())
        return false;
    const int usage = renderer.GetLightProbeUsage();
    if (usage == 1)
    {
        int hint = renderer.GetLightProbeIndex();
        settings->GetInterpolatedLightProbe(position, hint, coefficients);
        // Stores the cell found, so the next lookup for this renderer starts from there.
        renderer.SetLightProbeIndex(hint);
        return true;
    }
    if (usage == 2)
    {
        settings->GetLightProbeCoefficients(renderer.GetLightProbeIndex(), coefficients);
        return true;
    }
    return false;
}
