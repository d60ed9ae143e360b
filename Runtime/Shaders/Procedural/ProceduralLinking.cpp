/*
 * Links the packages of a batch of procedural materials into one block of data that the batch
 * renders from through a shared, reference-counted render handle. LinkProceduralMaterials runs the
 * steps in a fixed order: push the packages and format their outputs, select those outputs, link,
 * release the linker, then hand the result to the materials. Identifiers tie the steps together:
 * the linker may rename inputs and outputs on the way, and the textures and inputs record the new
 * names. The render context has to be set beforehand, as the render handles are made from it. A
 * material that fails a step of its own is marked broken and drops out while the others go on.
 */
#include "Runtime/Shaders/Procedural/ProceduralLinking.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "Platform/ProceduralKit/ProceduralRenderer.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"

using namespace ProceduralKit;

namespace
{
ProceduralKit::RenderContext* s_RenderContext = nullptr;
// The material whose package the linker is renaming; linking is not re-entrant.
ProceduralMaterial* s_LinkedMaterial = nullptr;

// A texture UID packs two 32-bit identifiers. The high half keeps the original output identifier
// and is left alone here; the low half holds the name the output has in the current link.
// 0x0000000A0000001F is output 0xA, now called 0x1F.
uint32_t Low(uint64_t uid)
{
    return uint32_t(uid);
}

uint32_t High(uint64_t uid)
{
    return uint32_t(uid >> 32);
}

uint64_t WithLow(uint64_t uid, uint32_t low)
{
    // The old low half has to be cleared first, since or-ing alone would mix the bits of two
    // identifiers.
    return (uid & 0xFFFFFFFF00000000ull) | low;
}

// Looks things up by the original identifier and rewrites the linked one. For an output with
// oldUID 0xA and newUID 0x1F, a texture UID of 0x0000000A0000000A becomes 0x0000000A0000001F.
void OnUIDCollision(uint32_t kind, uint32_t oldUID, uint32_t newUID)
{
    // The material is set only around PushMaterial, so a collision reported at any other time
    // changes nothing.
    if (s_LinkedMaterial == nullptr)
        return;
    if (kind == kCollisionOutput)
    {
        // No early exit here: one output can be a texture's own source and also the alpha source
        // of other textures, and each of these references needs the new name.
        for (ProceduralTexture* texture : s_LinkedMaterial->GetTextures())
        {
            if (texture == nullptr)
                continue;
            if (High(texture->GetSubstanceTextureUID()) == oldUID)
                texture->SetSubstanceTextureUID(WithLow(texture->GetSubstanceTextureUID(), newUID));
            if (High(texture->GetAlphaSourceUID()) == oldUID)
                texture->SetAlphaSourceUID(WithLow(texture->GetAlphaSourceUID(), newUID));
        }
    }
    else if (kind == kCollisionInput)
    {
        for (SubstanceInput& input : s_LinkedMaterial->GetInputs())
        {
            if (input.internalIdentifier == oldUID)
            {
                // internalIdentifier keeps the package's own value, so the next link can start
                // from it again. GiveLinkedData later searches the linked data for
                // linkedIdentifier.
                input.linkedIdentifier = newUID;
                break;
            }
        }
    }
}

// Input identifiers of data made without them, read from a link of the material's package alone.
bool ReadInputIdentifiers(ProceduralMaterial& material)
{
    // Relies on internalIndex still being the input's index in this package linked by itself;
    // GiveLinkedData later overwrites it with the index in the shared data.
    SubstanceArchive* package = material.GetPackage();
    LinkerContext* context = nullptr;
    LinkerHandle* handle = nullptr;
    RenderHandle* render = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    // The chain stops at the first failure and leaves the pointers of the later steps null, which
    // is what the checks before the releases below depend on.
    bool ok = LinkerContextInit(&context, kLinkerApiVersion, kLinkerPlatform) == kResultOk &&
              LinkerHandleInit(&handle, context) == kResultOk &&
              LinkerHandlePushAssemblyMemory(handle, package->GetPackageData(), package->GetPackageSize()) == kResultOk &&
              LinkerHandleLink(handle, &data, &size) == kResultOk &&
              RenderHandleInit(&render, s_RenderContext, data, size, nullptr) == kResultOk;
    if (ok)
    {
        for (SubstanceInput& input : material.GetInputs())
        {
            // An input the render handle cannot describe keeps its old identifier and does not
            // make the function fail.
            InputDescription description{};
            if (RenderHandleGetInputDescription(render, input.internalIndex, &description) == kResultOk)
                input.internalIdentifier = description.uid;
        }
    }
    // Released in the reverse order of creation, because the render handle was made from data the
    // linker handle produced.
    if (render != nullptr)
        RenderHandleRelease(render);
    if (handle != nullptr)
        LinkerHandleRelease(handle);
    if (context != nullptr)
        LinkerContextRelease(context);
    return ok;
}

void MarkAllBroken(const std::vector<ProceduralMaterial*>& materials)
{
    for (ProceduralMaterial* material : materials)
        material->MarkBroken();
}

// The linked data's buffer: the archive's own for a borrowing single material, else a copy.
// Null when the copy cannot be made.
uint8_t* KeepLinkedData(const std::vector<ProceduralMaterial*>& linkList, const uint8_t* data, size_t size)
{
    ProceduralMaterial& first = *linkList.front();
    // Only a material linked alone may use the archive's buffer: the archive stores data per
    // prototype, while a batch's data holds several materials.
    if (linkList.size() == 1 && (first.GetFlags() & ProceduralMaterial::kFlagLinkedDataBorrowed) != 0)
    {
        SubstanceArchive& archive = *first.GetPackage();
        if (!archive.HasLinkedData(first.GetPrototypeName()))
            archive.SaveLinkedData(first.GetPrototypeName(), data, size);
        // Asked again after the save, since saving can fail. In that case the function warns and
        // falls through to a private copy, which HandOverLinkedData recognises by its different
        // pointer.
        if (archive.HasLinkedData(first.GetPrototypeName()))
            return const_cast<uint8_t*>(archive.GetLinkedData(first.GetPrototypeName()));
        WarningStringMsg("Failed to save linked data for material %s", first.GetName());
    }
    // The copy is needed because the linker is released before the data is put to use. Asking for
    // at least one byte keeps an empty result from being confused with a failed allocation.
    auto* copy = static_cast<uint8_t*>(
        AllocateWithLabel(std::max<size_t>(size, 1), 32, kMemProcedural, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (copy == nullptr)
    {
        ErrorString("Could not allocate memory for procedural linked data");
        return nullptr;
    }
    memcpy(copy, data, size);
    return copy;
}

// Each material's inputs found in the render handle; a material whose input is not there is broken.
void GiveLinkedData(const std::vector<ProceduralMaterial*>& linkList, SubstanceLinkedData& linked)
{
    for (ProceduralMaterial* material : linkList)
    {
        bool ok = true;
        for (SubstanceInput& input : material->GetInputs())
        {
            int32_t found = -1;
            InputDescription description{};
            // The number of inputs is not asked for; the scan ends at the first index the render
            // handle refuses.
            for (uint32_t i = 0; RenderHandleGetInputDescription(linked.handle, i, &description) == kResultOk; ++i)
            {
                if (description.uid == input.linkedIdentifier)
                {
                    found = int32_t(i);
                    break;
                }
            }
            // Inputs move when packages are linked together, so the index is replaced by the one
            // in the shared data. An input that was not found gets 0xFFFFFFFF, the unsigned form
            // of -1.
            input.internalIndex = uint32_t(found);
            // PushMaterial turns the size and seed inputs of such a material into constants, so
            // their absence from the linked data is expected and does not break the material.
            const bool baked = (material->GetFlags() & ProceduralMaterial::kFlagSizeAndSeedBaked) != 0 && IsSizeOrSeedInputName(input.name);
            if (found < 0 && !baked)
                ok = false;
        }
        if (!ok)
        {
            ErrorStringObject("Failed to pack procedurals (ProceduralInputDesc)", material->GetInstanceID());
            material->MarkBroken();
            continue;
        }
        // A material linked again lets go of its earlier batch's data, which would otherwise keep
        // a holder that is gone.
        if (material->GetLinkedData() != nullptr && material->GetLinkedData() != &linked)
            material->ReleaseLinkedData();
        material->SetLinkedData(&linked);
        // One reference per material that took the data. Broken materials skip this line, so a
        // count of zero tells HandOverLinkedData that nobody holds it.
        ++linked.referenceCount;
    }
}
} // namespace

void SetProceduralRenderContext(ProceduralKit::RenderContext* context)
{
    // Only the pointer is stored. The context must outlive the linking calls, which pass it to
    // RenderHandleInit.
    s_RenderContext = context;
}

ProceduralKit::RenderContext* GetProceduralRenderContext()
{
    return s_RenderContext;
}

void* AllocateForProceduralKit(size_t size, size_t alignment)
{
    // A request for 0 bytes is raised to 1 and the alignment to at least 16, so null always means
    // out of memory. The caller has to cope with null, as the failure is only logged.
    void* memory = AllocateWithLabel(std::max<size_t>(size, 1), std::max<size_t>(alignment, 16), kMemProcedural,
                                     kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    if (memory == nullptr)
        ErrorString("Could not allocate memory in OnMalloc (ProceduralSystem)");
    return memory;
}

void FreeForProceduralKit(void* pointer)
{
    // The label must match the one AllocateForProceduralKit uses.
    ZOLVA_FREE(kMemProcedural, pointer);
}

// Tells the linker, texture by texture, which source channel fills each output channel and in
// which format, then stores the identifier of the formatted output in the low half of the
// texture's UID. Returns 0 on success or the linker's first error, at which point the textures
// already handled keep their new identifiers.
int ShuffleOutputs(LinkerHandle* handle, const std::vector<ProceduralTexture*>& textures, std::vector<SubstanceInput>& inputs)
{
    for (ProceduralTexture* texture : textures)
    {
        if (texture == nullptr)
            continue;
        const uint32_t uid = Low(texture->GetSubstanceTextureUID());
        // Saved before formatting replaces the low half, because SelectOutputs selects by this
        // earlier identifier.
        texture->SetSavedOutputUID(uid);
        OutputChannels channels;
        ChannelSource* rgba = channels.channels;
        // Each entry gives source output, source channel, low level and high level. Levels 0 to 1
        // pass a channel through and 1 to 0 invert it. In this mode the first three channels all
        // read source channel 1 inverted, and the fourth reads channel 0 unchanged.
        if (texture->GetUsageMode() == 3)
        {
            channels.levelMapping = 1;
            rgba[0] = rgba[1] = rgba[2] = {uid, 1, 1.0f, 0.0f};
            rgba[3] = {uid, 0, 0.0f, 1.0f};
        }
        else if (texture->GetUsageMode() == 4)
        {
            // Channels stay in place here; only the second one is inverted.
            channels.levelMapping = 1;
            rgba[0] = {uid, 0, 0.0f, 1.0f};
            rgba[1] = {uid, 1, 1.0f, 0.0f};
            rgba[2] = {uid, 2, 0.0f, 1.0f};
            rgba[3] = {uid, 3, 0.0f, 1.0f};
        }
        else
        {
            for (uint32_t c = 0; c < 3; ++c)
                rgba[c] = {uid, c, 0.0f, 1.0f};
            // Alpha comes from another output only when an alpha source is set and its identifier
            // is not zero; otherwise the texture's own output supplies it.
            const uint32_t alphaSource = texture->GetAlphaSource() != 0 && Low(texture->GetAlphaSourceUID()) != 0
                                             ? Low(texture->GetAlphaSourceUID())
                                             : uid;
            // A grayscale source is read from channel 0, any other from its alpha channel, 3.
            rgba[3] = {alphaSource, texture->GetAlphaSourceIsGrayscale() ? 0u : 3u, 0.0f, 1.0f};
            if (texture->GetAlphaSourceIsInverted())
            {
                // Levels other than 0 to 1 go together with levelMapping, which is set in each
                // branch that inverts a channel.
                channels.levelMapping = 1;
                rgba[3].levelLow = 1.0f;
                rgba[3].levelHigh = 0.0f;
            }
        }
        // The ARGB format stores alpha first.
        if (texture->GetTextureFormat() == 5)
            std::rotate(rgba, rgba + 3, rgba + 4);
        const int format = texture->GetTextureFormat();
        // Formats not listed here are passed as code 0.
        const uint32_t code = format == 10 ? 1 : format == 12               ? 17
                                             : format == 32 || format == 33 ? 7
                                             : format == 34                 ? 11
                                                                            : 0;
        uint32_t newUID = 0;
        if (const int result = LinkerHandleFormatOutput(handle, &newUID, code, uint32_t(texture->GetMipmaps()), 2, channels);
            result != kResultOk)
            return result;
        texture->SetSubstanceTextureUID(WithLow(texture->GetSubstanceTextureUID(), newUID));
        if (texture->GetAlphaSource() != 0)
        {
            // An input that alters the alpha source also alters this texture, whose alpha is taken
            // from it. The sets hold original identifiers, the high halves, so they stay valid
            // however the linker renames the outputs.
            const uint32_t alphaKey = High(texture->GetAlphaSourceUID());
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(alphaKey) != 0)
                    input.alteredTexturesUID.insert(High(texture->GetSubstanceTextureUID()));
        }
    }
    return 0;
}

namespace
{
// Pushes one material's package (once per archive and prototype) and its inputs to the linker;
// false, with the material marked broken, when the linker refuses it.
bool PushMaterial(LinkerHandle* handle, ProceduralMaterial* material)
{
    // Undoes the renames of an earlier link: low halves and linked identifiers go back to the
    // originals. This must happen before the package is pushed, as the collision callback writes
    // the new names during the push and a later reset would lose them.
    for (ProceduralTexture* texture : material->GetTextures())
        if (texture != nullptr)
            texture->SetSubstanceTextureUID(WithLow(texture->GetSubstanceTextureUID(), High(texture->GetSubstanceTextureUID())));
    std::vector<SubstanceInput>& inputs = material->GetInputs();
    // Only the first input is tested, so identifiers are taken to be either present for all inputs
    // or missing for all.
    if (!inputs.empty() && inputs.front().internalIdentifier == 0 && !ReadInputIdentifiers(*material))
    {
        ErrorStringObject("Failed to initialize procedural linker", material->GetInstanceID());
        material->MarkBroken();
        return false;
    }
    for (SubstanceInput& input : inputs)
        input.linkedIdentifier = input.internalIdentifier;
    for (ProceduralTexture* texture : material->GetTextures())
        if (texture != nullptr)
            texture->SetAlphaSourceUID(WithLow(texture->GetAlphaSourceUID(), High(texture->GetAlphaSourceUID())));
    SubstanceArchive& archive = *material->GetPackage();
    // The first material of an archive pushes its package, and a material whose prototype was
    // already pushed pushes it again to get outputs of its own. For prototypes A, B, A from one
    // archive, the first and third push, while B uses the package already there.
    if (!archive.packagePushed || archive.pushedPrototypes.count(material->GetPrototypeName()) != 0)
    {
        if (LinkerHandlePushAssemblyMemory(handle, archive.GetPackageData(), archive.GetPackageSize()) != kResultOk)
        {
            ErrorStringObject("Failed to pack procedural (proceduralLinkerHandlePushAssemblyMemory)", material->GetInstanceID());
            material->MarkBroken();
            return false;
        }
        archive.packagePushed = true;
    }
    archive.pushedPrototypes.insert(material->GetPrototypeName());
    // Has to follow the push: the outputs must be known to the linker, and collisions must already
    // be settled in the low halves that are read.
    if (const int result = ShuffleOutputs(handle, material->GetTextures(), inputs); result != 0)
    {
        ErrorStringMsg("Failed to pack procedural (ShuffleOutputs, %d)", result);
        material->MarkBroken();
        return false;
    }
    if ((material->GetFlags() & ProceduralMaterial::kFlagSizeAndSeedBaked) != 0)
    {
        for (const SubstanceInput& input : inputs)
        {
            if (!IsSizeOrSeedInputName(input.name))
                continue;
            // The linker takes four integers whatever the input's type, so the stored values are
            // cast. A refused constant ends the loop but does not break the material.
            const int32_t values[4] = {int32_t(input.value.scalar[0]), int32_t(input.value.scalar[1]),
                                       int32_t(input.value.scalar[2]), int32_t(input.value.scalar[3])};
            if (LinkerHandleSetConstantInput(handle, input.linkedIdentifier, values) != kResultOk)
                break;
        }
    }
    return true;
}

// Selects every output of the materials to link; a material whose output the linker refuses is
// marked broken and left out. False when none is left or the selection failed altogether.
bool SelectOutputs(LinkerHandle* handle, std::vector<ProceduralMaterial*>& linkList)
{
    // Starts from an empty selection, so that outputs are linked only when chosen below.
    if (LinkerHandleSelectOutputs(handle, kSelectNone, 0) != kResultOk)
    {
        ErrorString("Failed to pack procedurals (proceduralLinkerHandleSelectOutputs)");
        MarkAllBroken(linkList);
        return false;
    }
    // Walks backwards so that erasing does not disturb what is still to come: if index 1 of 3 is
    // erased, the old index 2 moves down but was already visited, and index 0 is next.
    for (size_t i = linkList.size(); i-- > 0;)
    {
        for (ProceduralTexture* texture : linkList[i]->GetTextures())
        {
            if (texture == nullptr)
                continue;
            if (const int result = LinkerHandleSelectOutputs(handle, kSelectOne, texture->GetSavedOutputUID()); result != kResultOk)
            {
                ErrorStringMsg("Failed to pack procedural (Procedural_Linker_Select_Select, %d)", result);
                linkList[i]->MarkBroken();
                linkList.erase(linkList.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    }
    return !linkList.empty();
}

// Links the selection into data the materials share: the archive's own when a lone material
// borrows it (size 0), else what the linker made (size its bytes). False, with the materials
// marked broken, on failure; the caller frees linked.
bool LinkSelected(LinkerHandle* handle, std::vector<ProceduralMaterial*>& linkList, SubstanceLinkedData*& linked, size_t& size)
{
    void* memory = AllocateWithLabel(sizeof(SubstanceLinkedData), 32, kMemProcedural, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    linked = memory != nullptr ? new (memory) SubstanceLinkedData() : nullptr;
    if (linked == nullptr)
    {
        ErrorString("Could not allocate memory for procedural data (PackProceduralMaterials)");
        MarkAllBroken(linkList);
        return false;
    }
    const uint8_t* data = nullptr;
    // The list is not empty here, because the caller stops when SelectOutputs returns false.
    ProceduralMaterial& first = *linkList.front();
    // With data already kept in the archive, the link itself can be skipped. The earlier steps
    // have still run, so the textures and inputs carry their linked identifiers.
    const bool shortcut = linkList.size() == 1 && (first.GetFlags() & ProceduralMaterial::kFlagLinkedDataBorrowed) != 0 &&
                          first.GetPackage()->HasLinkedData(first.GetPrototypeName());
    if (shortcut)
    {
        linked->data = const_cast<uint8_t*>(first.GetPackage()->GetLinkedData(first.GetPrototypeName()));
    }
    else if (LinkerHandleLink(handle, &data, &size) != kResultOk)
    {
        ErrorStringObject("Failed to pack procedurals (proceduralLinkerHandleLink)", first.GetInstanceID());
        MarkAllBroken(linkList);
        return false;
    }
    else if ((linked->data = KeepLinkedData(linkList, data, size)) == nullptr)
    {
        MarkAllBroken(linkList);
        return false;
    }
    if (shortcut)
        size = 0;
    return true;
}

// The materials take the linked data, which lives while one of them holds it.
void HandOverLinkedData(const std::vector<ProceduralMaterial*>& linkList, SubstanceLinkedData* linked, size_t size)
{
    // A borrowing material whose archive could not keep the data holds a copy of its own.
    linked->ownsData = !(linkList.size() == 1 && (linkList.front()->GetFlags() & ProceduralMaterial::kFlagLinkedDataBorrowed) != 0 &&
                         linkList.front()->GetPackage()->GetLinkedData(linkList.front()->GetPrototypeName()) == linked->data);
    // Runs after the linker was released, so linked->data must be the archive's buffer or a copy,
    // never the linker's own memory.
    if (RenderHandleInit(&linked->handle, s_RenderContext, linked->data, size, nullptr) != kResultOk)
    {
        ErrorStringObject("Failed to pack procedurals (proceduralHandleInit)", linkList.front()->GetInstanceID());
        MarkAllBroken(linkList);
    }
    else
        GiveLinkedData(linkList, *linked);
    // Reached when the render handle could not be made or every material was rejected. With no
    // holder left to release the data later, it is freed here, except for a buffer that belongs to
    // the archive.
    if (linked->referenceCount == 0)
    {
        if (linked->handle != nullptr)
            RenderHandleRelease(linked->handle);
        if (linked->ownsData)
            ZOLVA_FREE(kMemProcedural, linked->data);
        ZOLVA_FREE(kMemProcedural, linked);
    }
}
} // namespace

void LinkProceduralMaterials(const std::vector<ProceduralMaterial*>& materials)
{
    if (materials.empty())
        return;
    LinkerContext* context = nullptr;
    LinkerHandle* handle = nullptr;
    if (LinkerContextInit(&context, kLinkerApiVersion, kLinkerPlatform) != kResultOk ||
        LinkerContextSetCallback(context, kLinkerCallbackUIDCollision, &OnUIDCollision) != kResultOk ||
        LinkerHandleInit(&handle, context) != kResultOk)
    {
        ErrorString("Failed to initialize procedural linker");
        MarkAllBroken(materials);
        if (context != nullptr)
            LinkerContextRelease(context);
        return;
    }

    std::vector<ProceduralMaterial*> linkList;
    for (ProceduralMaterial* material : materials)
    {
        // Skipped materials are left out of the link without being marked broken.
        if (material->IsBroken() || material->GetLoadingBehavior() == 3)
            continue;
        s_LinkedMaterial = material;
        if (PushMaterial(handle, material))
            linkList.push_back(material);
    }
    // Cleared before selecting and linking, so that a late collision cannot rename anything in the
    // last material pushed.
    s_LinkedMaterial = nullptr;

    SubstanceLinkedData* linked = nullptr;
    size_t size = 0;
    // The order matters: each step needs a non-empty list from the one before, and SelectOutputs
    // may shorten the list that LinkSelected and HandOverLinkedData then use.
    const bool ok = !linkList.empty() && SelectOutputs(handle, linkList) && LinkSelected(handle, linkList, linked, size);
    for (ProceduralMaterial* material : materials)
    {
        // The push marks describe this linker handle only. They are cleared for all materials,
        // including skipped and broken ones, and on failure too; otherwise the next link would
        // take a package as pushed that its new linker has never seen.
        if (SubstanceArchive* archive = material->GetPackage())
        {
            archive->packagePushed = false;
            archive->pushedPrototypes.clear();
        }
    }
    LinkerHandleRelease(handle);
    LinkerContextRelease(context);

    if (!ok)
    {
        // linked is set only if LinkSelected got as far as allocating it; no material has been
        // given it yet.
        if (linked != nullptr)
            ZOLVA_FREE(kMemProcedural, linked);
        return;
    }
    HandOverLinkedData(linkList, linked, size);
}
