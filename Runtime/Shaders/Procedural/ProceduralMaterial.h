#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Serialization/SerializedHash128.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"

class Image;
class ProceduralTexture;
class SubstanceArchive;
namespace ProceduralKit
{
struct RenderHandle;
}

// The linked render data materials linked in one batch share: the linked data, the kit's render
// handle over it, and how many materials hold it.
struct SubstanceLinkedData
{
    uint8_t* data = nullptr;
    // Whether data is the record's own copy, freed with it, rather than the archive's.
    bool ownsData = true;
    ProceduralKit::RenderHandle* handle = nullptr;
    int32_t referenceCount = 0;
};

// The archive holding a material's graph is stored under its own class name.
template<>
struct SerializedClassName<SubstanceArchive>
{
    static const char* Get() { return "SubstanceArchive"; }
};

enum
{
    kSubstanceArchiveClassID = 184,
    kProceduralMaterialClassID = 185
};

// The kit's value kinds: 0 to 3 are one to four floats, 4 an integer, 5 an image, 6 and 7 kinds
// without components, 8 to 10 two to four integers. A stored kind outside 0 to 10 has no
// components, so it never indexes past the table.
int GetProceduralComponentCount(int internalType);
// The two inputs a material with baked size and seed fixes when it links.
bool IsSizeOrSeedInputName(const std::string& name);

struct SubstanceValue
{
    float scalar[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

// One input of a procedural graph with its current value. A new record (also one a read grows
// a vector by) is an unbounded float input that must be pushed to the kit.
struct SubstanceInput
{
    enum : uint32_t
    {
        kNeverAnnounceAsHint = 0x1,
        kValueChanged = 0x2,
        kAnnounceAsHint = 0x4,
        kMustBePushed = 0x8,
        kClamp = 0x10
    };

    std::string name;
    std::string label;
    std::string group;
    int32_t type = 1;
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    // Set by linking; not stored.
    uint32_t linkedIdentifier = 0;
    std::vector<std::string> componentLabels;
    float minimum = -3.4028235e38f;
    float maximum = 3.4028235e38f;
    float step = 0.0f;
    uint32_t flags = kMustBePushed;
    std::set<uint32_t> alteredTexturesUID;
    std::vector<SubstanceEnumItem> enumValues;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(label, "label");
        transfer.Transfer(group, "group");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(componentLabels, "componentLabels");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        transfer.Transfer(enumValues, "enumValues");
    }
};

// One image input of a material: the texture it reads, its pixels decoded for the kit, the 32-byte
// record the kit reads them through, and a buffer of 16-bit channels when the kit asks for those.
struct SubstanceImageInput
{
    Texture2D* source = nullptr;
    Image* decoded = nullptr;
    uint8_t kitInput[32] = {};
    uint8_t* wideBuffer = nullptr;
};

// A material whose textures a procedural graph generates on the procedural system's thread; it
// renders as a plain material with what its textures hold (placeholder, baked or generated pixels).
class ProceduralMaterial : public Material
{
public:
    enum : uint32_t
    {
        kFlagInitialLoadingBehavior = 0x1,
        kFlagAnimated = 0x4,
        kFlagNeedsRecreation = 0x8,
        kFlagSizeAndSeedBaked = 0x20,
        kFlagGenerateAfterLink = 0x40,
        kFlagLinkedDataBorrowed = 0x80,
        kFlagBroken = 0x800,
        kFlagReadable = 0x1000,
        kFlagEndOfBatch = 0x2000,
        kFlagDestroyed = 0x4000,
        kFlagOutputsCached = 0x8000,
        kFlagChangedSinceCached = 0x10000
    };

    explicit ProceduralMaterial(MemLabelId label);
    ~ProceduralMaterial() override;

    int GetClassIDVirtual() const override { return kProceduralMaterialClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeOnLoadingThread() override {}
    void CleanupBeforeDestroy() override;

    // A run-time material made from code, awoken with mode.
    static ProceduralMaterial* Create(AwakeFromLoadMode mode);
    // A copy for a renderer: it shares the graph and makes its own textures at its first rebuild.
    ProceduralMaterial* Clone();
    void RebuildTextures();
    // Every procedural material's textures unloaded and generated (or re-uploaded) again.
    static void ReloadAll(bool unload, bool load);
    void UpdateTime(float time);
    void SetInput(const std::string& name, const float value[4]);
    // The references resolved into the archive, image sources and textures; broken when a texture
    // or (unless the loading behaviour is 3) the archive is missing.
    void ResolveDependencies();
    void ResolveAlphaSources();

    // Procedural thread.
    void ApplyInput(const std::string& name, const SubstanceValue& value);
    bool StartComputation(std::map<ProceduralTexture*, struct ProceduralOutputRecord>& outputs);
    void ApplyTextureInput(uint32_t inputIndex, const uint8_t* kitInput);
    void ReleaseTextureInputImages();

    int GetProcessingBudgetLevel() const { return m_ProcessingBudgetLevel; }
    void SetProcessingBudgetLevel(int level) { m_ProcessingBudgetLevel = level; }
    int GetIdleBudgetLevel() const { return m_IdleBudgetLevel; }
    int32_t GetLoadGeneration() const { return m_LoadGeneration; }
    ZOLVA_TRANSFER_SLOTS

    bool IsReadable() const { return (m_Flags & kFlagReadable) != 0; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    int GetLoadingBehavior() const { return m_LoadingBehavior; }
    void SetLoadingBehavior(int behavior) { m_LoadingBehavior = behavior; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    void SetGenerateMipmaps(bool generate) { m_GenerateMipmaps = generate; }
    const std::string& GetPrototypeName() const { return m_PrototypeName; }
    void SetPrototypeName(const std::string& name) { m_PrototypeName = name; }
    int GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int rate) { m_AnimationUpdateRate = rate; }
    std::vector<PPtr<ProceduralTexture>>& GetTextureReferences() { return m_Textures; }
    std::vector<SubstanceInput>& GetInputs() { return m_Inputs; }
    const std::vector<SubstanceInput>& GetInputs() const { return m_Inputs; }
    PPtr<SubstanceArchive>& GetPackageReference() { return m_SubstancePackage; }
    Hash128& GetHash() { return m_Hash; }
    const Hash128& GetHash() const { return m_Hash; }

    // The archive and the textures the references resolve to, same length as the references.
    SubstanceArchive* GetPackage() const { return m_Package; }
    void SetPackage(SubstanceArchive* package) { m_Package = package; }
    std::vector<ProceduralTexture*>& GetTextures() { return m_ResolvedTextures; }
    const std::vector<ProceduralTexture*>& GetTextures() const { return m_ResolvedTextures; }
    bool IsBroken() const { return (m_Flags & kFlagBroken) != 0; }
    void MarkBroken() { m_Flags |= kFlagBroken; }

    // Linking gives the material its share of a batch's linked data (null: not linked).
    SubstanceLinkedData* GetLinkedData() const { return m_LinkedData; }
    void SetLinkedData(SubstanceLinkedData* data) { m_LinkedData = data; }
    ProceduralKit::RenderHandle* GetHandle() const { return m_LinkedData != nullptr ? m_LinkedData->handle : nullptr; }
    // Drops the material's share; the last one releases the kit handle and frees the data (unless
    // borrowed) and the record. Every input must then be pushed again.
    void ReleaseLinkedData();

    static void RegisterClass();
    static void InstallClassCallbacks();

    static const char* GetTypeString() { return "ProceduralMaterial"; }
    // The node keeps the material's version; files of version 2 and older store one size for
    // both sides. Bit 0x1 of the stored flags is the loading behaviour of files that store none.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    uint32_t m_Flags = 0;
    int32_t m_LoadingBehavior = 1;
    PPtr<SubstanceArchive> m_SubstancePackage;
    std::vector<SubstanceInput> m_Inputs;
    std::string m_PrototypeName;
    int32_t m_AnimationUpdateRate = 42;
    SerializedHash128 m_Hash{};
    SubstanceArchive* m_Package = nullptr;
    std::vector<ProceduralTexture*> m_ResolvedTextures;
    SubstanceLinkedData* m_LinkedData = nullptr;
    int32_t m_ProcessingBudgetLevel = 0;
    int32_t m_IdleBudgetLevel = 4;
    int32_t m_LoadGeneration = 0;
    float m_LastAnimationTime = 0.0f;
    std::vector<SubstanceImageInput> m_ImageInputs;

    void ApplyInputs(int pass, std::set<uint32_t>& altered, bool& work);
    void ApplyOutputs(int pass, std::set<uint32_t>& altered, const std::set<uint32_t>& cached, bool& work);
    void FreeImageInputs();
};

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Material::Transfer(transfer);
    bool sizeDone = false;
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(2); })
    {
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            int32_t maximumSize = m_Width;
            transfer.Transfer(maximumSize, "m_MaximumSize");
            m_Width = m_Height = maximumSize;
            sizeDone = true;
        }
        // A file without the field generates mip maps.
        if (transfer.IsReading())
            m_GenerateMipmaps = true;
    }
    if (!sizeDone)
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
    }
    transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    transfer.Align();
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Flags, "m_Flags");
    if (transfer.IsReading())
    {
        m_LoadingBehavior = int32_t(m_Flags & kFlagInitialLoadingBehavior);
        // The destroyed mark belongs to the material's own going: taken from a file, it would keep
        // the material in the procedural system's lists after it went.
        m_Flags &= ~(kFlagInitialLoadingBehavior | kFlagDestroyed);
    }
    m_Flags &= ~kFlagChangedSinceCached;
    transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Inputs, "m_Inputs");
    transfer.Transfer(m_PrototypeName, "m_PrototypeName");
    transfer.Align();
    if (m_PrototypeName.empty())
        m_PrototypeName = GetName();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Hash, "m_Hash");
}
