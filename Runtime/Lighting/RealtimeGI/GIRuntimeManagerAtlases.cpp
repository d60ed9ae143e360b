// The GI runtime's atlas output textures: the sets the kit's systems write into, their upload,
// release and hand-over to the lightmap settings.
#include "Runtime/Lighting/RealtimeGI/GIRuntimeManager.h"

#include "Platform/GIKit/GIKitRecords.h"
#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RealtimeGI/AtlasTextureSet.h"
#include "Runtime/Lighting/RealtimeGI/AtlasedSystem.h"
#include "Runtime/Lighting/RealtimeGI/GITextures.h"
#include "Runtime/Lighting/RealtimeGI/RadiosityNormalTexture.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// These values go to CreateGIOutputTexture2D as its usage mode: slot 2 is made plain, the other
// slots RGBM. CreateGIDebugTexture passes the same 2 and 0 as literals, so a change here has to be
// made there as well.
const int kRGBMUsageMode = 2;
const int kPlainUsageMode = 0;
// GetAtlasOutputPointer fills this slot from the system's normal texture, and CreateGIDebugTexture
// reads it as slot 2 for kGITextureNormals.
const int kDirectionalitySlot = 2;

void FreeAtlasSet(AtlasTextureSet* set)
{
    set->DestroyTextures();
    ZOLVA_DELETE(set, kMemGI);
}

// The slot's texture, made (and flagged for upload) when missing; null when it cannot be made.
Texture2D* GetOrCreateSlotTexture(AtlasTextureSet& set, int slot, int side)
{
    if (Texture2D* texture = set.textures[slot])
        return texture;
    const bool directionality = slot == kDirectionalitySlot;
    Texture2D* texture = CreateGIOutputTexture2D(side, side, kTexFormatRGBA32, directionality ? kPlainUsageMode : kRGBMUsageMode,
                                                 directionality ? "Zolva GI SystemTex Directionality" : "Zolva GI SystemTex RGBM");
    // A failed creation stores null again, so the next call for this slot retries. The flag set
    // with it does no harm, since UploadAtlasTextures clears it and passes over an empty slot.
    set.textures[slot] = texture;
    set.uploadFlags[slot] = true;
    return texture;
}
} // namespace

// The data store is keyed by data hash while the kit names systems by GUID, so this walks all
// loaded systems and compares the GUID inside each core. Without a match the result is a default
// Hash128.
Hash128 GIRuntimeManager::FindLoadedSystemHash(const GIKey& guid) const
{
    for (const auto& entry : m_DataStore.GetSystems())
    {
        const GIKit::SystemCore* core = entry.second.systemCore;
        if (core != nullptr && GIKit::GetSystemGuid(*core) == GIKit::Guid{guid.words[0], guid.words[1]})
            return entry.first;
    }
    return Hash128();
}

// The pitch is that of the whole atlas, not of the system's rectangle: an atlas 512 texels wide
// gives 512 * 4 = 2048 bytes. It is 0 when no atlas is found for the GUID.
int32_t GIRuntimeManager::GetAtlasRowPitch(const GIKey& guid)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    const RealtimeGISystemInformation* system = FindSystemInformation(FindLoadedSystemHash(guid));
    const RealtimeGISystemAtlasInformation* atlas =
        settings != nullptr ? settings->GetRealtimeGISceneMapping().GetSystemAtlas(system) : nullptr;
    return atlas != nullptr ? atlas->atlasSize * 4 : 0;
}

// Finds the system's atlas, takes a use of its texture set and returns the address of the system's
// first texel. The caller's set pointer is assigned only on success; on failure it is left as it
// was and no use stays taken.
void* GIRuntimeManager::GetAtlasOutputPointer(const GIKey& guid, AtlasTextureSet*& set, int32_t outputIndex, int32_t width,
                                              int32_t height)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    const Hash128 dataHash = FindLoadedSystemHash(guid);
    const RealtimeGISystemInformation* system = FindSystemInformation(dataHash);
    const RealtimeGISystemAtlasInformation* atlas =
        settings != nullptr ? settings->GetRealtimeGISceneMapping().GetSystemAtlas(system) : nullptr;
    if (atlas == nullptr)
        return nullptr;

    // The map is keyed by atlas hash, so systems packed into one atlas share one set. Binding a
    // reference to the map entry stores a newly made set in the map directly; only a set that was
    // already there gets an AddUse.
    AtlasTextureSet*& entry = m_AtlasTextures[GIKey::FromHash(atlas->atlasHash)];
    if (entry == nullptr)
        entry = ZOLVA_NEW(AtlasTextureSet, kMemGI)();
    else
        entry->AddUse();
    AtlasTextureSet& atlasSet = *entry;
    const int side = atlas->atlasSize;
    Texture2D* texture = GetOrCreateSlotTexture(atlasSet, GetAtlasSlotOfOutput(outputIndex), side);
    // Output 1 also brings the directionality slot up to date. The kit gets no pointer to that
    // slot here; its texels are copied from the system's normal texture to the system's offset in
    // the atlas.
    if (outputIndex == 1)
    {
        Texture2D* directionality = GetOrCreateSlotTexture(atlasSet, kDirectionalitySlot, side);
        const SystemRadiosityData* data = m_DataStore.FindSystem(dataHash);
        ImageReference destination;
        if (directionality != nullptr && data != nullptr && data->normalTexture != nullptr &&
            directionality->GetWriteImageReference(destination, 0, 0))
        {
            RadiosityNormalTexture& normals = *data->normalTexture;
            const ImageReference source(normals.width, normals.height, normals.width * 4, kTexFormatRGBA32, normals.GetTexels());
            destination.BlitImageRect(system->atlasOffsetX, system->atlasOffsetY, source);
        }
        atlasSet.uploadFlags[kDirectionalitySlot] = true;
    }

    // The kit writes width × height texels from the origin on: a rectangle outside the atlas would
    // have it write past the texture.
    const int32_t x = system->atlasOffsetX, y = system->atlasOffsetY;
    // The sums are made in 64 bits so that a large offset plus a large size cannot wrap round and
    // pass. With a side of 512, x = 480 and width = 32 end exactly at 512 and fit, while a width
    // of 33 does not.
    const bool inside = x >= 0 && y >= 0 && width >= 0 && height >= 0 && int64_t(x) + width <= side && int64_t(y) + height <= side;
    if (texture == nullptr || !inside)
    {
        if (texture != nullptr)
            ErrorString("GIRuntimeManager: a GI system's output rectangle lies outside its atlas.");
        // Gives back the use taken above. The set itself stays in m_AtlasTextures, where
        // FreeUnusedAtlasTextures can collect it once its count is 0.
        atlasSet.ReleaseUse();
        return nullptr;
    }
    // The texture's pixels were made its own when it was made and are never shared again, so
    // the pointer stays the texture's storage for the texture's life.
    set = &atlasSet;
    // Four bytes per texel, with rows as long as the atlas is wide: for side 512, x = 16 and y = 2
    // the offset is 64 + 4096 = 4160 bytes.
    return texture->GetTextureData()->GetData() + int64_t(x) * 4 + int64_t(y) * side * 4;
}

// Goes from data hash to GUID through m_AddedSystems, then from GUID to kit object through
// m_Systems. A system counted as added without a kit object has a GUID but no entry in m_Systems,
// and so gives null. The slot is used as an index directly and must be below kSlotCount.
Texture2D* GIRuntimeManager::GetSystemOutputTexture(const Hash128& dataHash, int slot)
{
    const GIAddedSystem* added = m_AddedSystems.Find(GIKey::FromHash(dataHash));
    const auto system = added != nullptr ? m_Systems.find(added->guid) : m_Systems.end();
    if (system == m_Systems.end() || system->second == nullptr)
        return nullptr;
    // The update manager's factory makes only atlased systems.
    AtlasTextureSet* set = static_cast<AtlasedSystem*>(system->second)->GetAtlasSet();
    return set != nullptr ? static_cast<Texture2D*>(set->textures[slot]) : nullptr;
}

void GIRuntimeManager::PublishAtlasTextures()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return;
    RealtimeGISceneMapping& mapping = settings->GetRealtimeGISceneMapping();
    dynamic_array<DynamicLightmapTriple> triples(kMemTempAlloc);
    // One triple is pushed per atlas, even if its textures are null, so that a triple's index
    // equals the atlas's index in the mapping. The first system can stand for the whole atlas
    // because its systems share one texture set.
    for (const RealtimeGISystemAtlasInformation& atlas : mapping.GetSystemAtlases())
    {
        const int first = atlas.firstSystemId;
        const bool known = first >= 0 && size_t(first) < mapping.GetSystems().size();
        const Hash128 hash = known ? Hash128(mapping.GetSystems()[size_t(first)].radiositySystemHash) : Hash128();
        triples.push_back(DynamicLightmapTriple{GetSystemOutputTexture(hash, 0), GetSystemOutputTexture(hash, 1),
                                                GetSystemOutputTexture(hash, kDirectionalitySlot)});
    }
    settings->SetDynamicLightmapTextures(triples.data(), int(triples.size()));
}

// Applies the flagged textures and clears their flags. However many textures were applied,
// m_OutputVersion rises by one per call, which gives the debug textures of the outputs a new hash.
// The probe sets are visited even when no texture was applied.
void GIRuntimeManager::UploadAtlasTextures()
{
    bool uploaded = false;
    for (auto& entry : m_AtlasTextures)
    {
        AtlasTextureSet& set = *entry.second;
        for (int slot = 0; slot < AtlasTextureSet::kSlotCount; ++slot)
        {
            if (!set.uploadFlags[slot])
                continue;
            set.uploadFlags[slot] = false;
            if (Texture2D* texture = set.textures[slot])
            {
                texture->Apply(false, false);
                uploaded = true;
            }
        }
    }
    if (uploaded)
        ++m_OutputVersion;
    for (auto& entry : m_ProbeSets)
        entry.second->ExchangeOutputChanged();
}

// Empties the map without pulling textures from under their users: a set whose Release returns
// false moves to m_RetiredAtlasSets and waits there for FreeUnusedAtlasTextures. The next
// GetAtlasOutputPointer for the same atlas makes a new set.
void GIRuntimeManager::ReleaseAtlasTextures()
{
    for (auto& entry : m_AtlasTextures)
    {
        if (entry.second->Release())
            ZOLVA_DELETE(entry.second, kMemGI);
        else
            m_RetiredAtlasSets.push_back(entry.second);
    }
    m_AtlasTextures.clear();
}

void GIRuntimeManager::FreeUnusedAtlasTextures()
{
    // The keys are collected first because erasing from the map inside the loop over it could
    // invalidate the iteration.
    dynamic_array<GIKey> unused(kMemTempAlloc);
    for (const auto& entry : m_AtlasTextures)
        if (entry.second->GetUseCount() == 0)
            unused.push_back(entry.first);
    for (const GIKey& key : unused)
    {
        FreeAtlasSet(m_AtlasTextures[key]);
        m_AtlasTextures.erase(key);
    }
    // Compacts the list in place. kept never runs ahead of the element being read, so no unread
    // pointer is overwritten: with A, B, C and only B unused, C moves to index 1 and the list
    // shrinks to 2.
    size_t kept = 0;
    for (AtlasTextureSet* set : m_RetiredAtlasSets)
    {
        if (set->GetUseCount() == 0)
            FreeAtlasSet(set);
        else
            m_RetiredAtlasSets[kept++] = set;
    }
    m_RetiredAtlasSets.resize(kept);
}

// Frees every set, current and retired, whatever its use count. Pointers from
// GetAtlasOutputPointer are invalid afterwards, so nothing may still be writing through them.
void GIRuntimeManager::FreeAllAtlasTextures()
{
    for (auto& entry : m_AtlasTextures)
        FreeAtlasSet(entry.second);
    m_AtlasTextures.clear();
    for (AtlasTextureSet* set : m_RetiredAtlasSets)
        FreeAtlasSet(set);
    m_RetiredAtlasSets.clear();
}
