/*
 * Feeds a procedural graph's inputs to the kit, has the kit compute the textures they alter, and
 * manages the references, linked data and image buffers this needs. SetInput only queues a value;
 * ApplyInput later stores it and flags the input, and StartComputation pushes the flagged inputs
 * and the affected outputs in two passes, first as values and then as hints. The input flags carry
 * state between these steps, so the second pass, which clears them, has to come last. Rendering
 * needs the handle that linking provides, and dropping that handle flags every input for another
 * push.
 */
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Platform/ProceduralKit/ProceduralRenderer.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Shaders/Procedural/ProceduralLinking.h"
#include "Runtime/Shaders/Procedural/ProceduralOutputCache.h"
#include "Runtime/Shaders/Procedural/ProceduralSystem.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Shader.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(ProceduralMaterial)

bool IsSizeOrSeedInputName(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

int GetProceduralComponentCount(int internalType)
{
    static const int kComponentCounts[11] = {1, 2, 3, 4, 1, 0, 0, 0, 2, 3, 4};
    if (internalType < 0 || internalType > 10)
        return 0;
    return kComponentCounts[internalType];
}

void ProceduralMaterial::ReleaseLinkedData()
{
    // The count drops before the test, so with three materials sharing a record the calls leave 2,
    // 1 and 0, and only the third frees anything. A material without linked data skips this, which
    // makes repeated calls harmless.
    if (m_LinkedData != nullptr && --m_LinkedData->referenceCount <= 0)
    {
        // The handle works over the data block, so it goes before the block is freed.
        if (m_LinkedData->handle != nullptr)
            ProceduralKit::RenderHandleRelease(m_LinkedData->handle);
        if (m_LinkedData->ownsData)
            ZOLVA_FREE(kMemProcedural, m_LinkedData->data);
        ZOLVA_FREE(kMemProcedural, m_LinkedData);
    }
    m_LinkedData = nullptr;
    // A handle from a later link has received none of the current values, so unchanged inputs need
    // pushing too.
    for (SubstanceInput& input : m_Inputs)
        input.flags |= SubstanceInput::kMustBePushed;
}

void ProceduralMaterial::RegisterClass()
{
    // The record below names Material as its base, so the base has to be registered first; the
    // test avoids registering it twice.
    if (Object::GetClassRecord(Material::kClassID) == nullptr)
        Material::RegisterClass();
    Object::RegisterClass(kProceduralMaterialClassID, Material::kClassID, "ProceduralMaterial", sizeof(ProceduralMaterial),
                          &Object::ProduceHelper<ProceduralMaterial>, false);
}

void ProceduralMaterial::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kProceduralMaterialClassID, &ProceduralMaterial::RegisterClass, nullptr, nullptr, nullptr);
}

namespace
{
// ApplyInput and SetInput run under this one lock, on whichever thread they are called.
std::recursive_mutex s_InputsMutex;

// Values of these kinds are stored as floats like all others. ApplyInput keeps them whole and
// ApplyInputs converts them to int32 just before the push.
bool IsIntegerKind(int internalType)
{
    return internalType == 4 || (internalType >= 8 && internalType <= 10);
}

// The low half of the 64-bit UID is what the kit knows an output by, and the high half
// (DependencyKey) is what an input's alteredTexturesUID lists. A UID of 0x0000000700000012 gives
// output 0x12 and dependency key 7; mixing the two up would select the wrong textures.
uint32_t OutputUID(const ProceduralTexture& texture)
{
    return uint32_t(texture.GetSubstanceTextureUID());
}

uint32_t DependencyKey(const ProceduralTexture& texture)
{
    return uint32_t(texture.GetSubstanceTextureUID() >> 32);
}
} // namespace

ProceduralMaterial::ProceduralMaterial(MemLabelId label) : Material(label)
{
    if (ProceduralSystem* system = GetProceduralSystem())
        m_LoadGeneration = system->GetLoadGeneration();
}

ProceduralMaterial::~ProceduralMaterial()
{
    FreeImageInputs();
}

// The decoded image and the wide buffer belong to the entry; the source texture is only referenced
// and is left alone.
void ProceduralMaterial::FreeImageInputs()
{
    for (SubstanceImageInput& input : m_ImageInputs)
    {
        ZOLVA_DELETE(input.decoded, kMemProcedural);
        if (input.wideBuffer != nullptr)
            ZOLVA_FREE(kMemProcedural, input.wideBuffer);
    }
    m_ImageInputs.clear();
}

ProceduralMaterial* ProceduralMaterial::Create(AwakeFromLoadMode mode)
{
    auto* material = static_cast<ProceduralMaterial*>(Object::Produce(kProceduralMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    // Defaults have to be in place before awakening, which already reads the loading behaviour and
    // the texture list. If that list is still empty, awakening marks the material broken; Clone
    // later overwrites the flags, and with them that mark.
    material->SetDefaults();
    material->AwakeAfterLoad(mode);
    return material;
}

void ProceduralMaterial::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Material::AwakeAfterLoad(mode);
    ResolveDependencies();
    // Works on the resolved texture list, so it has to follow ResolveDependencies.
    ResolveAlphaSources();
    ProceduralSystem* system = GetProceduralSystem();
    if (system == nullptr)
        return;
    // Behaviours 0 and 5 are not queued on load; they wait for a call to RebuildTextures, which
    // queues them and may ask for generation after linking.
    if (m_LoadingBehavior != 0 && m_LoadingBehavior != 5)
        system->QueueProcessing(this);
    system->AddAnimatedMaterial(this);
}

void ProceduralMaterial::CleanupBeforeDestroy()
{
    if (ProceduralSystem* system = GetProceduralSystem())
    {
        // The object creation lock is expected to be held on entry: it is let go just for the
        // notification and taken again before the rest of the cleanup.
        UnlockObjectCreation();
        system->NotifyMaterialDestroyed(this);
        LockObjectCreation();
    }
    ReleaseLinkedData();
    Material::CleanupBeforeDestroy();
}

void ProceduralMaterial::ResolveDependencies()
{
    if (m_Textures.empty())
    {
        MarkBroken();
        return;
    }
    m_Package = m_SubstancePackage.Resolve();
    if (m_Package == nullptr)
    {
        m_SubstancePackage = PPtr<SubstanceArchive>();
        // Behaviour 3 can do without the archive: in play mode RebuildTextures generates nothing
        // for it, and ReloadAll only uploads its textures again.
        if (m_LoadingBehavior != 3)
            MarkBroken();
    }
    // Counts image inputs alone, so the n-th input of kind 5 owns entry n of m_ImageInputs. With
    // kinds 0, 5, 4, 5 the input at position 3 uses entry 1. ApplyInputs and ApplyTextureInput
    // repeat this count, so changing the order of m_Inputs means resolving again.
    size_t imageIndex = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        if (input.internalType != 5)
            continue;
        if (m_ImageInputs.size() <= imageIndex)
            m_ImageInputs.resize(imageIndex + 1);
        m_ImageInputs[imageIndex].source = input.value.texture.Resolve();
        // A missing image does not break the material; ApplyTextureInput supplies transparent
        // black in its place.
        if (m_ImageInputs[imageIndex].source == nullptr)
            input.value.texture = PPtr<Texture2D>();
        ++imageIndex;
    }
    // Keeps the slots parallel to m_Textures. The return on a missing texture can leave null slots
    // behind, which is why the loops over this list test for null.
    m_ResolvedTextures.resize(m_Textures.size(), nullptr);
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i].Resolve();
        if (texture == nullptr)
        {
            m_Textures[i] = PPtr<ProceduralTexture>();
            MarkBroken();
            return;
        }
        texture->SetOwner(this);
        m_ResolvedTextures[i] = texture;
    }
}

void ProceduralMaterial::ResolveAlphaSources()
{
    for (ProceduralTexture* texture : m_ResolvedTextures)
    {
        // A non-zero high half means the source was already found, so running this again changes
        // nothing for that texture.
        if (texture == nullptr || texture->GetAlphaSource() == 0 || (texture->GetAlphaSourceUID() >> 32) != 0)
            continue;
        for (ProceduralTexture* source : m_ResolvedTextures)
        {
            if (source != nullptr && source->GetType() == texture->GetAlphaSource())
            {
                // Combines the source's dependency key with the low half the texture already had:
                // source 0x0000000700000012 and stored 0x34 give 0x0000000700000034.
                texture->SetAlphaSourceUID((source->GetSubstanceTextureUID() & 0xFFFFFFFF00000000ull) |
                                           uint32_t(texture->GetAlphaSourceUID()));
                break;
            }
        }
    }
}

void ProceduralMaterial::RebuildTextures()
{
    const bool frozen = IsPlayMode() && m_LoadingBehavior == 3;
    if ((m_Flags & kFlagNeedsRecreation) != 0)
    {
        // Cleared even for a frozen material, which then goes on using the textures it refers to.
        m_Flags &= ~kFlagNeedsRecreation;
        if (!frozen)
        {
            // After Clone the references still name the original's textures, so each one is
            // replaced by a copy made for this material. A reference that cannot be resolved or
            // copied becomes null, and ResolveDependencies then marks the material broken.
            for (PPtr<ProceduralTexture>& reference : m_Textures)
            {
                ProceduralTexture* texture = reference.Resolve();
                ProceduralTexture* copy = texture != nullptr ? ProceduralTexture::CreateCopy(*texture, this) : nullptr;
                reference = PPtr<ProceduralTexture>(copy);
            }
            for (SubstanceInput& input : m_Inputs)
                input.flags |= SubstanceInput::kMustBePushed;
            // m_ResolvedTextures still points at the old textures until this runs, so it has to
            // precede the queueing below.
            ResolveDependencies();
            if (m_LoadingBehavior == 0 || m_LoadingBehavior == 5)
                m_Flags |= kFlagGenerateAfterLink;
        }
    }
    if (frozen)
        return;
    if (ProceduralSystem* system = GetProceduralSystem())
        system->QueueProcessing(this);
}

void ProceduralMaterial::UpdateTime(float time)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    // Passes when more than the interval has gone by or when time has run backwards, as after a
    // clock restart. The rate is in milliseconds: with 42 and a last update at 1.0, the next comes
    // after 1.042. Without the first test a clock set back would stall the animation until it
    // caught up.
    if (!(time < m_LastAnimationTime || time > m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f))
        return;
    m_LastAnimationTime = time;
    const float value[4] = {time, 0.0f, 0.0f, 0.0f};
    // The new time is queued before the rebuild, so the processing that follows can pick it up. A
    // graph without this input ignores the value but is still queued.
    SetInput("$time", value);
    RebuildTextures();
}

// Leaves m_Inputs untouched and only queues the value for ApplyInput. An unknown name is ignored
// silently. Four floats are copied whatever the input's kind, so the caller's array must hold
// four.
void ProceduralMaterial::SetInput(const std::string& name, const float value[4])
{
    std::lock_guard<std::recursive_mutex> lock(s_InputsMutex);
    ProceduralSystem* system = GetProceduralSystem();
    if (system == nullptr)
        return;
    for (const SubstanceInput& input : m_Inputs)
    {
        if (input.name == name)
        {
            SubstanceValue substanceValue;
            std::copy(value, value + 4, substanceValue.scalar);
            system->QueueInput(this, name, substanceValue);
            return;
        }
    }
}

void ProceduralMaterial::ApplyInput(const std::string& name, const SubstanceValue& value)
{
    std::lock_guard<std::recursive_mutex> lock(s_InputsMutex);
    auto found = std::find_if(m_Inputs.begin(), m_Inputs.end(), [&name](const SubstanceInput& input) { return input.name == name; });
    if (found == m_Inputs.end())
        return;
    SubstanceInput& input = *found;
    SubstanceValue applied = value;
    if (input.type == 7 && !input.enumValues.empty())
    {
        // The stored choice has to be one of the listed values, otherwise the first item is taken:
        // with items 1 and 4, a value of 3 becomes 1.
        const int32_t chosen = int32_t(applied.scalar[0]);
        const bool known = std::any_of(input.enumValues.begin(), input.enumValues.end(),
                                       [chosen](const SubstanceEnumItem& item) { return item.value == chosen; });
        if (!known)
            applied.scalar[0] = float(input.enumValues.front().value);
    }
    else if (IsIntegerKind(input.internalType))
    {
        // The bounds lose their fractions so that a clamped component is still a whole number: a
        // maximum of 7.9 limits to 7.
        const float low = std::trunc(input.minimum), high = std::trunc(input.maximum);
        for (float& component : applied.scalar)
        {
            component = std::trunc(component + 0.5f);
            if ((input.flags & SubstanceInput::kClamp) != 0)
                component = component > high ? high : component;
            if ((input.flags & SubstanceInput::kClamp) != 0)
                component = component < low ? low : component;
        }
    }
    else if ((input.flags & SubstanceInput::kClamp) != 0)
    {
        for (float& component : applied.scalar)
            component = component < input.minimum ? input.minimum : component > input.maximum ? input.maximum
                                                                                              : component;
    }
    bool changed = false;
    if (input.type == 8)
    {
        input.value.texture = applied.texture;
        // An image counts as changed even when the same texture is set again, so its pixels are
        // offered to the kit anew.
        changed = true;
    }
    else
    {
        // Only the components the kind has are compared and copied: kind 2 has three, so 12 bytes,
        // and a difference in the fourth scalar is ignored. Kinds without components give 0 and
        // never count as changed.
        const size_t bytes = size_t(GetProceduralComponentCount(input.internalType)) * 4;
        if (bytes != 0 && memcmp(input.value.scalar, applied.scalar, bytes) != 0)
        {
            memcpy(input.value.scalar, applied.scalar, bytes);
            changed = true;
        }
    }
    if (changed)
    {
        input.flags |= SubstanceInput::kValueChanged;
        if (m_LoadingBehavior == 4 || m_LoadingBehavior == 5)
            m_Flags |= kFlagChangedSinceCached;
    }
    // Baked size and seed are fixed in the linked data, and ApplyInputs skips them, so a new value
    // can only take effect by linking again. The flag is cleared first so that both are ordinary
    // inputs from then on. Dropping the old share flags every input for the new handle, and the
    // material is linked alone, leaving others that share the old record undisturbed.
    if ((m_Flags & kFlagSizeAndSeedBaked) != 0 && IsSizeOrSeedInputName(name))
    {
        m_Flags &= ~kFlagSizeAndSeedBaked;
        ReleaseLinkedData();
        LinkProceduralMaterials({this});
    }
}

// Pass 1 pushes the values of flagged inputs and collects the dependency keys they alter, leaving
// the flags set. Pass 2 reads the same flags to announce hints and report work, then clears them;
// run first, it would leave pass 1 nothing to push.
void ProceduralMaterial::ApplyInputs(int pass, std::set<uint32_t>& altered, bool& work)
{
    ProceduralKit::RenderHandle* handle = GetHandle();
    const bool baked = (m_Flags & kFlagSizeAndSeedBaked) != 0;
    size_t imageIndex = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        // Taken before the baked and unflagged inputs are skipped, so the image count stays in
        // step with m_ImageInputs.
        const size_t image = imageIndex;
        if (input.internalType == 5)
            ++imageIndex;
        if (baked && IsSizeOrSeedInputName(input.name))
            continue;
        if (pass == 1)
        {
            if ((input.flags & (SubstanceInput::kValueChanged | SubstanceInput::kMustBePushed)) == 0)
                continue;
            int result = ProceduralKit::kResultOk;
            if (input.internalType >= 0 && input.internalType <= 3)
                result = ProceduralKit::RenderHandlePushInput(handle, ProceduralKit::kPushValue, input.internalIndex,
                                                              uint32_t(input.internalType), input.value.scalar, nullptr);
            else if (IsIntegerKind(input.internalType))
            {
                // The kit reads integers for these kinds, so passing the float storage itself
                // would hand it the wrong bit patterns.
                const int32_t values[4] = {int32_t(input.value.scalar[0]), int32_t(input.value.scalar[1]),
                                           int32_t(input.value.scalar[2]), int32_t(input.value.scalar[3])};
                result = ProceduralKit::RenderHandlePushInput(handle, ProceduralKit::kPushValue, input.internalIndex,
                                                              uint32_t(input.internalType), values, nullptr);
            }
            else if (input.internalType == 5)
            {
                // What is pushed is the entry's 32-byte record; the pixel pointer inside it is
                // written by ApplyTextureInput.
                if (image < m_ImageInputs.size())
                    result = ProceduralKit::RenderHandlePushInput(handle, ProceduralKit::kPushValue, input.internalIndex, 5,
                                                                  m_ImageInputs[image].kitInput, nullptr);
                else
                    ErrorStringObject("failed to apply procedural input image", GetInstanceID());
            }
            else
                ErrorStringObject("unsupported procedural input type", GetInstanceID());
            if (result != ProceduralKit::kResultOk)
                ErrorStringObject("Failed to apply procedural input", GetInstanceID());
            // Added even after a failed push, so the dependent textures are still requested.
            altered.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
        }
        else
        {
            if ((input.flags & (SubstanceInput::kValueChanged | SubstanceInput::kAnnounceAsHint)) != 0)
            {
                if ((input.flags & SubstanceInput::kNeverAnnounceAsHint) == 0 &&
                    ProceduralKit::RenderHandlePushInput(handle, ProceduralKit::kPushHint, input.internalIndex,
                                                         uint32_t(input.internalType), nullptr, nullptr) != ProceduralKit::kResultOk)
                    ErrorStringObject("Failed to apply procedural input as hint", GetInstanceID());
                // Set also for inputs barred from hints: kNeverAnnounceAsHint stops the push but
                // not the computation. An input with kAnnounceAsHint reports work on every run,
                // changed or not.
                work = true;
                input.flags &= ~SubstanceInput::kValueChanged;
            }
            if ((input.flags & SubstanceInput::kMustBePushed) != 0)
            {
                work = true;
                input.flags &= ~SubstanceInput::kMustBePushed;
            }
        }
    }
}

void ProceduralMaterial::ApplyOutputs(int pass, std::set<uint32_t>& altered, const std::set<uint32_t>& cached, bool& work)
{
    ProceduralSystem* system = GetProceduralSystem();
    if (pass == 1)
    {
        // A texture without data has never been filled, so it is requested even if no input
        // touched it.
        for (ProceduralTexture* texture : m_ResolvedTextures)
            if (texture != nullptr && texture->GetDataWidth() == 0)
            {
                altered.insert(DependencyKey(*texture));
                work = true;
            }
    }
    std::map<uint32_t, ProceduralTexture*>& outputTextures = system->GetOutputTextures();
    // The map from output UID to texture describes the current request only, so each pass builds
    // it afresh.
    outputTextures.clear();
    std::vector<uint32_t> uids;
    for (ProceduralTexture* texture : m_ResolvedTextures)
    {
        if (texture == nullptr || altered.count(DependencyKey(*texture)) == 0 || cached.count(DependencyKey(*texture)) != 0)
            continue;
        outputTextures[OutputUID(*texture)] = texture;
        uids.push_back(OutputUID(*texture));
    }
    // With nothing to render, the request is cancelled. If this happens in pass 1, ApplyInputs may
    // still set work again in pass 2, but the emptied altered set makes the second call here end
    // the same way and reset it.
    if (uids.empty())
    {
        altered.clear();
        work = false;
        return;
    }
    const uint32_t flags = pass == 1 ? ProceduralKit::kPushOutputsRender : ProceduralKit::kPushOutputsRender | ProceduralKit::kPushHint;
    if (ProceduralKit::RenderHandlePushOutputs(GetHandle(), flags, uids.data(), uint32_t(uids.size()), nullptr) != ProceduralKit::kResultOk)
        ErrorStringObject("Failed to apply procedural texture outputs", GetInstanceID());
}

// Returns true when the material is broken, fully served from the cache or computed, and false
// when it has no handle or nothing needed rendering. Textures found in the cache are left out of
// the request, and the remaining outputs are rendered.
bool ProceduralMaterial::StartComputation(std::map<ProceduralTexture*, ProceduralOutputRecord>& outputs)
{
    if (IsBroken())
        return true;
    ProceduralSystem* system = GetProceduralSystem();
    std::set<uint32_t> cached;
    ProceduralOutputs fromCache;
    const bool allCached = LoadOutputsFromCache(*this, cached, fromCache);
    if (!fromCache.empty() || allCached)
        system->SetCurrentOutputs(fromCache);
    if (allCached)
    {
        for (SubstanceInput& input : m_Inputs)
            input.flags &= ~SubstanceInput::kMustBePushed;
        return true;
    }
    // Tested after the cache, since cached outputs can be used without any linked data.
    if (GetHandle() == nullptr)
        return false;
    system->BeginBudgetFor();
    std::set<uint32_t> altered;
    bool work = false;
    ApplyInputs(1, altered, work);
    // A readable material has all its textures requested on every run, so the keys must be added
    // before the first ApplyOutputs.
    if (IsReadable())
        for (ProceduralTexture* texture : m_ResolvedTextures)
            if (texture != nullptr)
                altered.insert(DependencyKey(*texture));
    ApplyOutputs(1, altered, cached, work);
    ApplyInputs(2, altered, work);
    ApplyOutputs(2, altered, cached, work);
    if (IsReadable() || work)
    {
        if (ProceduralKit::RenderHandleStart(GetHandle(), 0) != ProceduralKit::kResultOk)
            ErrorStringObject("Failed to start procedural computation", GetInstanceID());
        // The start call only launches the work; the outputs are complete after this, so saving
        // them has to wait until here.
        ProceduralKit::RenderHandleSynchronise(GetHandle());
        SaveOutputsToCache(*this, outputs, cached);
        return true;
    }
    ProceduralKit::RenderHandleSynchronise(GetHandle());
    return false;
}

void ProceduralMaterial::ApplyTextureInput(uint32_t inputIndex, const uint8_t* kitInput)
{
    size_t imageIndex = 0;
    const SubstanceInput* found = nullptr;
    // Counts the image inputs ahead of the match, so at the break imageIndex is the matching
    // input's own entry.
    for (const SubstanceInput& input : m_Inputs)
    {
        if (input.internalIndex == inputIndex)
        {
            found = &input;
            break;
        }
        if (input.internalType == 5)
            ++imageIndex;
    }
    if (found == nullptr || imageIndex >= m_ImageInputs.size())
    {
        ErrorStringObject("Failed to push procedural texture input", GetInstanceID());
        return;
    }
    int32_t width = 0, height = 0;
    memcpy(&width, kitInput + 16, 4);
    memcpy(&height, kitInput + 20, 4);
    const int requested = kitInput[24];
    // Bit 16 asks for 16-bit channels and the remaining bits select the layout. A request of 24 is
    // 16 + 8: RGB with 3 bytes per pixel, doubled to 6 below.
    const bool wide = (requested & 16) != 0;
    int textureFormat = 0, bytesPerPixel = 0;
    bool luminance = false;
    switch (requested & ~16)
    {
        case 0:
            textureFormat = kTexFormatRGBA32;
            bytesPerPixel = 4;
            break;
        case 8:
            textureFormat = kTexFormatRGB24;
            bytesPerPixel = 3;
            break;
        case 12:
            // Grey is decoded as RGB first and averaged further down, so the image has three
            // channels although the kit gets one.
            textureFormat = kTexFormatRGB24;
            bytesPerPixel = 1;
            luminance = true;
            break;
        default:
            ErrorStringMsg("Failed to push procedural texture input : unsupported format %d for input %s of material %s", requested,
                           found->name.c_str(), GetName());
            return;
    }
    if (wide)
        bytesPerPixel *= 2;
    if (width <= 0 || height <= 0)
    {
        ErrorStringObject("Failed to push procedural texture input", GetInstanceID());
        return;
    }
    SubstanceImageInput& entry = m_ImageInputs[imageIndex];
    int32_t entryWidth = 0, entryHeight = 0;
    memcpy(&entryWidth, entry.kitInput + 16, 4);
    memcpy(&entryHeight, entry.kitInput + 20, 4);
    // The buffers are kept as long as size, requested format and image format match, so repeated
    // requests only refill the pixels. A null image, as ReleaseTextureInputImages leaves it,
    // forces a rebuild.
    if (entryWidth != width || entryHeight != height || entry.kitInput[24] != requested || entry.decoded == nullptr ||
        entry.decoded->GetFormat() != textureFormat)
    {
        // Keeps the kit's description as the key for the comparison above, then fills in the
        // fields that describe the pixels handed back. The pixel pointer at the start is replaced
        // at the end of the method.
        memcpy(entry.kitInput, kitInput, 32);
        const uint16_t w16 = uint16_t(width), h16 = uint16_t(height);
        memcpy(entry.kitInput + 8, &w16, 2);
        memcpy(entry.kitInput + 10, &h16, 2);
        entry.kitInput[12] = uint8_t(luminance ? 1 : textureFormat);
        entry.kitInput[13] = 0;
        entry.kitInput[14] = kitInput[25];
        ZOLVA_DELETE(entry.decoded, kMemProcedural);
        entry.decoded = ZOLVA_NEW(Image, kMemProcedural)(width, height, textureFormat);
        if (entry.wideBuffer != nullptr)
            ZOLVA_FREE(kMemProcedural, entry.wideBuffer);
        entry.wideBuffer = nullptr;
        if (wide)
        {
            entry.wideBuffer = static_cast<uint8_t*>(AllocateWithLabel(size_t(bytesPerPixel) * width * height, 16, kMemProcedural,
                                                                       kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
            if (entry.wideBuffer == nullptr)
            {
                ErrorString("Could not allocate memory for textureInput.buffer (ApplyTextureInput)");
                return;
            }
        }
    }
    Image& image = *entry.decoded;
    uint8_t* pixels = image.GetImageData();
    if (entry.source == nullptr)
        image.ClearImage(ColorRGBA32(0, 0, 0, 0), 3);
    else if (entry.source->ExtractImage(image, 0))
        image.FlipImageY();
    else
    {
        ErrorStringObject("Incorrect ProceduralMaterial input", GetInstanceID());
        ErrorStringObject(IsAnyCompressedTextureFormat(entry.source->GetTextureFormat())
                              ? "ProceduralMaterial: Texture input is compressed in undecompressable format, you should switch it "
                                "to RAW, then reimport the material"
                              : "ProceduralMaterial: Unexpected error (Texture input is not in RAM), try a reimport",
                          entry.source->GetInstanceID());
        // An unreadable source is logged and replaced with opaque red, so the computation can go
        // on and the problem shows in the result.
        image.ClearImage(ColorRGBA32(255, 0, 0, 255), 3);
    }
    const int channels = textureFormat == kTexFormatRGBA32 ? 4 : 3;
    const size_t pixelCount = size_t(width) * height;
    uint8_t* buffer = pixels;
    // The narrow case packs in place: pixel i is read from bytes 3i to 3i + 2 and written to byte
    // i, which never runs ahead of the reads.
    if (luminance)
    {
        // One byte (or one 16-bit value) of grey per pixel.
        if (wide)
            for (size_t i = 0; i < pixelCount; ++i)
            {
                // Multiplying before dividing keeps the fraction of the average: a channel sum of
                // 61 gives 5205, where dividing first would give 20 * 256 = 5120.
                const uint16_t grey = uint16_t((pixels[i * 3] + pixels[i * 3 + 1] + pixels[i * 3 + 2]) * 256 / 3);
                memcpy(entry.wideBuffer + i * 2, &grey, 2);
            }
        else
            for (size_t i = 0; i < pixelCount; ++i)
                pixels[i] = uint8_t((pixels[i * 3] + pixels[i * 3 + 1] + pixels[i * 3 + 2]) / 3);
    }
    else if (wide)
    {
        for (size_t i = 0; i < pixelCount * size_t(channels); ++i)
        {
            // Multiplying by 257 repeats the byte in both halves, so the full range is kept: 255
            // becomes 65535 and 128 becomes 32896.
            const uint16_t value = uint16_t(pixels[i] * 257);
            memcpy(entry.wideBuffer + i * 2, &value, 2);
        }
    }
    if (wide)
        buffer = entry.wideBuffer;
    // Writes the address of the pixels, not the pixels, into the record's first bytes, so the
    // buffer has to outlive the kit's use of it.
    memcpy(entry.kitInput, &buffer, sizeof(buffer));
    if (ProceduralSystem* system = GetProceduralSystem())
        system->RegisterTextureInputUse(GetHandle(), this);
}

// Frees the decoded pixels but keeps the records and wide buffers. A record that pointed at
// decoded pixels must not be read again until ApplyTextureInput has refilled it.
void ProceduralMaterial::ReleaseTextureInputImages()
{
    for (SubstanceImageInput& input : m_ImageInputs)
        ZOLVA_DELETE(input.decoded, kMemProcedural);
    for (SubstanceImageInput& input : m_ImageInputs)
        input.decoded = nullptr;
}

ProceduralMaterial* ProceduralMaterial::Clone()
{
    ProceduralMaterial* copy = Create(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (copy == nullptr)
        return nullptr;
    copy->m_SubstancePackage = m_SubstancePackage;
    copy->m_PrototypeName = m_PrototypeName;
    copy->m_Width = m_Width;
    copy->m_Height = m_Height;
    // Both materials refer to the same textures until the copy's first rebuild makes its own.
    copy->m_Textures = m_Textures;
    copy->m_AnimationUpdateRate = m_AnimationUpdateRate;
    copy->m_Inputs = m_Inputs;
    copy->m_LoadingBehavior = m_LoadingBehavior;
    // Drops the original's baked state, then sets the recreation mark that makes RebuildTextures
    // copy the textures, and marks linked data as borrowed.
    copy->m_Flags = (m_Flags & ~(kFlagNeedsRecreation | kFlagSizeAndSeedBaked | kFlagLinkedDataBorrowed)) | kFlagNeedsRecreation |
                    kFlagLinkedDataBorrowed;
    // Create awoke the copy before it had these references, so they have to be resolved again.
    copy->ResolveDependencies();
    return copy;
}

void ProceduralMaterial::ReloadAll(bool unload, bool load)
{
    std::vector<InstanceID> ids;
    Object::FindInstanceIDsOfType(kProceduralMaterialClassID, &ids, true);
    std::sort(ids.begin(), ids.end());
    if (ids.empty())
        return;
    ProceduralSystem* system = GetProceduralSystem();
    // Lets pending procedural work finish before textures are unloaded beneath it.
    if (system != nullptr)
        system->WaitForLoad();
    for (InstanceID id : ids)
    {
        auto* material = static_cast<ProceduralMaterial*>(Object::IDToPointer(id, 0));
        if (material == nullptr)
            continue;
        bool cancelled = false;
        if (unload)
        {
            for (ProceduralTexture* texture : material->m_ResolvedTextures)
            {
                if (texture == nullptr)
                    continue;
                const int state = texture->GetUploadState();
                if (state != ProceduralTexture::kUploadStateBaked && state != ProceduralTexture::kUploadStateGenerated)
                {
                    // One texture in any other upload state cancels the load step for the whole
                    // material, although its remaining textures are still unloaded.
                    cancelled = true;
                    continue;
                }
                texture->ResetUploaded();
                texture->UnloadFromGfxDevice(false);
            }
        }
        if (!load || cancelled)
            continue;
        if (material->m_LoadingBehavior == 3)
        {
            for (ProceduralTexture* texture : material->m_ResolvedTextures)
                if (texture != nullptr)
                    texture->UploadToGfxDevice();
        }
        else
            material->RebuildTextures();
    }
    // The rebuilds above only queue work, so this waits for it before returning.
    if (system != nullptr)
        system->WaitForLoad();
}
