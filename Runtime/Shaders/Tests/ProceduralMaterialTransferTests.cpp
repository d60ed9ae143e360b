/*
 * Checks how a ProceduralMaterial is stored and read back. A material is filled in and written
 * with Write, and the bytes go through the native, swapped or checked readers into a second
 * material whose getters are compared; the checked reader also needs a type tree that matches the
 * bytes. OldProceduralMaterial writes older layouts to test how they are converted on reading. The
 * remaining tests cover the defaults of an input, flags changed on the way, the references a remap
 * visits and the names in the type tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Tests/MaterialTransferSupport.h"
#include "Runtime/Shaders/Tests/ProceduralTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"

namespace
{
class ProceduralMaterialTransferTest : public ShaderAssetTest
{
protected:
    ProceduralMaterial* MakeMaterial(const char* name)
    {
        auto* material =
            static_cast<ProceduralMaterial*>(Object::Produce(kProceduralMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
        objects.insert(objects.begin(), material);
        material->SetName(name);
        return material;
    }
};

// Takes the material by non-const reference because writing can alter it:
// EmptyPrototypeNameIsStoredEmptyAndTakesTheName finds a flag gone afterwards.
std::vector<uint8_t> Write(ProceduralMaterial& material)
{
    return MaterialTransfer::Write([&](NativeStreamWriter& writer) { material.TransferWrite(writer); });
}

// Older stored layouts: files of version 2 and older store one size for both sides and no
// mip-map choice; some files store no loading behaviour.
struct OldProceduralMaterial
{
    // Has to be set before Transfer, which dereferences it. It supplies the stored fields of the
    // Material base class.
    Material* base = nullptr;
    int version = 2;
    bool hasLoadingBehavior = false;
    int32_t maximumSize = 10;
    uint32_t flags = 0x10021;
    int32_t loadingBehavior = 3;
    std::vector<PPtr<ProceduralTexture>> textures;
    PPtr<SubstanceArchive> package;
    std::vector<SubstanceInput> inputs;
    std::string prototypeName = "Graph";
    int32_t animationUpdateRate = 42;
    SerializedHash128 hash{};

    // Carries the name of the real class so that the tree built from this struct passes for one of
    // a ProceduralMaterial.
    static const char* GetTypeString() { return "ProceduralMaterial"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The fields of the base class come first in the stream, in the order the type tree test
        // lists them.
        base->Material::Transfer(transfer);
        transfer.SetVersion(version);
        if (version <= 2)
            transfer.Transfer(maximumSize, "m_MaximumSize");
        else
        {
            // One member goes out under both names, so width and height are both read as 10.
            transfer.Transfer(maximumSize, "m_Width");
            transfer.Transfer(maximumSize, "m_Height");
        }
        transfer.Transfer(textures, "m_Textures");
        transfer.Transfer(flags, "m_Flags");
        if (hasLoadingBehavior)
            transfer.Transfer(loadingBehavior, "m_LoadingBehavior");
        transfer.Transfer(package, "m_SubstancePackage");
        transfer.Transfer(inputs, "m_Inputs");
        transfer.Transfer(prototypeName, "m_PrototypeName");
        transfer.Transfer(animationUpdateRate, "m_AnimationUpdateRate");
        transfer.Transfer(hash, "m_Hash");
    }
};

TEST_F(ProceduralMaterialTransferTest, OlderLayoutsReadThroughTheCheckedReader)
{
    const struct
    {
        const char* name;
        int version;
        bool hasLoadingBehavior;
        uint32_t flags;
        int expectedBehavior;
        // The flags 0x10021 are the bits 0x10000, 0x20 and 0x1. Without a stored behaviour the
        // reader arrives at behaviour 1 and keeps just 0x20. In the last case the stored 3, the
        // struct's default, is kept, and the lone bit 0x1 is still dropped.
        uint32_t expectedFlags;
    } cases[] = {
        {"version 2 without a loading behaviour", 2, false, 0x10021, 1, 0x20},
        {"version 6 without a loading behaviour", 6, false, 0x10021, 1, 0x20},
        {"a stored loading behaviour wins", 2, true, 0x1, 3, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProceduralMaterial* stored = MakeMaterial("Old");
        OldProceduralMaterial old;
        old.base = stored;
        old.version = c.version;
        old.hasLoadingBehavior = c.hasLoadingBehavior;
        old.flags = c.flags;
        // Built from the same settings as the bytes below, since version and hasLoadingBehavior
        // decide which fields exist and the checked reader follows the tree.
        const TypeTree tree = MaterialTransfer::BuildTree(old, "ProceduralMaterial");
        const std::vector<uint8_t> bytes = MaterialTransfer::Write([&](NativeStreamWriter& writer) { old.Transfer(writer); });

        ProceduralMaterial* material = MakeMaterial("Read");
        // Starts from values other than the expected ones. None of the layouts stores a mip-map
        // choice, so the true checked below has to come from the read itself.
        material->SetGenerateMipmaps(false);
        material->SetSize(1, 1);
        LogCapture log;
        CheckedReadProcedural(tree, bytes, 0, *material);
        EXPECT_EQ(10, material->GetWidth());
        EXPECT_EQ(10, material->GetHeight());
        EXPECT_TRUE(material->GetGenerateMipmaps());
        EXPECT_EQ(c.expectedBehavior, material->GetLoadingBehavior());
        EXPECT_EQ(c.expectedFlags, material->GetFlags());
        EXPECT_EQ("Graph", material->GetPrototypeName());
    }
}

TEST_F(ProceduralMaterialTransferTest, NewInputsStartUnboundedAndToBePushed)
{
    SubstanceInput input;
    EXPECT_EQ(1, input.type);
    EXPECT_EQ(SubstanceInput::kMustBePushed, input.flags);
    // Copies the bits out to compare them exactly: 0xff7fffff is -FLT_MAX and 0x7f7fffff is
    // FLT_MAX, the widest finite range.
    uint32_t bits;
    memcpy(&bits, &input.minimum, 4);
    EXPECT_EQ(0xff7fffffu, bits);
    memcpy(&bits, &input.maximum, 4);
    EXPECT_EQ(0x7f7fffffu, bits);

    // No items and no altered outputs: the record ends with two zero counts.
    input.name = "$outputsize";
    input.internalType = 8;
    const std::vector<uint8_t> bytes = WriteFields(input);
    ASSERT_GE(bytes.size(), 8u);
    // The last two members, alteredTexturesUID and enumValues, are empty and store a 32-bit count
    // each, 4 + 4 = 8 bytes.
    EXPECT_EQ(std::vector<uint8_t>(8, 0), std::vector<uint8_t>(bytes.end() - 8, bytes.end()));
    // Spells the record out by hand in field order, so that a field moved, added or resized in the
    // transfer shows up here. A new field has to be added at the same place.
    std::vector<uint8_t> expected;
    MaterialTransfer::String(expected, "$outputsize");
    MaterialTransfer::String(expected, "");
    MaterialTransfer::String(expected, "");
    MaterialTransfer::Int32(expected, 1);
    for (int i = 0; i < 4; ++i)
        MaterialTransfer::Float(expected, 0.0f);
    // The null texture reference takes twelve bytes, a 32-bit zero and a 64-bit zero.
    MaterialTransfer::Int32(expected, 0);
    MaterialTransfer::Int64(expected, 0);
    // The internal type, followed by the zero index, the zero identifier and the count of the
    // empty componentLabels.
    MaterialTransfer::Int32(expected, 8);
    MaterialTransfer::Int32(expected, 0);
    MaterialTransfer::Int32(expected, 0);
    MaterialTransfer::Int32(expected, 0);
    MaterialTransfer::Float(expected, input.minimum);
    MaterialTransfer::Float(expected, input.maximum);
    MaterialTransfer::Float(expected, 0.0f);
    // This 8 is kMustBePushed, unrelated to the internal type 8 above.
    MaterialTransfer::Int32(expected, 8);
    MaterialTransfer::Int32(expected, 0);
    MaterialTransfer::Int32(expected, 0);
    EXPECT_EQ(expected, bytes);
}

TEST_F(ProceduralMaterialTransferTest, ComponentCountsCoverOnlyTheKnownKinds)
{
    // Indexed by kind. Kinds 0 to 3 have one to four components, 4 has one, 5 to 7 have none, and
    // 8 to 10 have two to four.
    const int expected[] = {1, 2, 3, 4, 1, 0, 0, 0, 2, 3, 4};
    for (int kind = 0; kind <= 10; ++kind)
        EXPECT_EQ(expected[kind], GetProceduralComponentCount(kind)) << kind;
    // A damaged file's kind never indexes past the table.
    for (int kind : {-1, 11, 1 << 30, INT32_MIN})
        EXPECT_EQ(0, GetProceduralComponentCount(kind)) << kind;
}

TEST_F(ProceduralMaterialTransferTest, EmptyPrototypeNameIsStoredEmptyAndTakesTheName)
{
    ProceduralMaterial* material = MakeMaterial("Marble");
    material->SetFlags(ProceduralMaterial::kFlagChangedSinceCached | ProceduralMaterial::kFlagSizeAndSeedBaked);
    const std::vector<uint8_t> bytes = Write(*material);
    const StoredLayout layout(ProceduralTestTree(*material), bytes);
    // An integer read at a string's position gives its length, so 0 means that no name was stored,
    // even though the material answers with its own name below.
    EXPECT_EQ(0, layout.Int("m_PrototypeName"));
    // The stored word has two bits set, while the material ends up with the baked flag alone.
    EXPECT_EQ(int32_t(0x10020), layout.Int("m_Flags"));
    // No bytes are left over, so the tree describes the whole record.
    EXPECT_EQ(layout.end, bytes.size());
    EXPECT_EQ("Marble", material->GetPrototypeName());
    EXPECT_EQ(uint32_t(ProceduralMaterial::kFlagSizeAndSeedBaked), material->GetFlags());
}

TEST_F(ProceduralMaterialTransferTest, AStoredDestroyedFlagIsNotTakenOver)
{
    // A material read with the destroyed mark would be left in the procedural system's lists
    // when it really goes.
    ProceduralMaterial* source = MakeMaterial("Marked");
    // The animated flag goes along to show that the read drops one bit and not the whole word.
    source->SetFlags(ProceduralMaterial::kFlagDestroyed | ProceduralMaterial::kFlagAnimated);
    const std::vector<uint8_t> bytes = Write(*source);
    ProceduralMaterial* target = MakeMaterial("");
    MaterialTransfer::Read(bytes, [&](NativeStreamReader& r) { target->TransferRead(r); });
    EXPECT_EQ(uint32_t(ProceduralMaterial::kFlagAnimated), target->GetFlags());
    ProceduralMaterial* checked = MakeMaterial("");
    CheckedReadProcedural(ProceduralTestTree(*source), bytes, 0, *checked);
    EXPECT_EQ(uint32_t(ProceduralMaterial::kFlagAnimated), checked->GetFlags());
}

TEST_F(ProceduralMaterialTransferTest, EveryPassKeepsTheStoredFields)
{
    ProceduralMaterial* source = MakeMaterial("Rock");
    // Width and height differ so that a mix-up of the two would be noticed.
    source->SetSize(10, 8);
    source->SetGenerateMipmaps(false);
    source->GetTextureReferences() = {PPtr<ProceduralTexture>(InstanceID(1234)), PPtr<ProceduralTexture>(InstanceID(1236))};
    source->SetFlags(ProceduralMaterial::kFlagReadable | ProceduralMaterial::kFlagAnimated);
    source->SetLoadingBehavior(4);
    source->GetPackageReference().SetInstanceID(1240);
    SubstanceInput input;
    input.name = "$randomseed";
    input.label = "Seed";
    input.group = "Base";
    input.type = 7;
    input.value.scalar[0] = 3.0f;
    input.value.texture.SetInstanceID(1250);
    input.internalType = 4;
    input.internalIndex = 2;
    input.internalIdentifier = 0xABCDEF01u;
    input.componentLabels = {"x"};
    input.minimum = 0.0f;
    input.maximum = 9.5f;
    input.step = 0.5f;
    input.flags = SubstanceInput::kClamp;
    // Given out of order: the member is a set, so it is stored and read as 3, 9.
    input.alteredTexturesUID = {9, 3};
    input.enumValues = {{1, "one"}, {3, "three"}};
    // The second input keeps its defaults. It also shows that a reader finds the start of the next
    // element after one of variable length.
    source->GetInputs() = {input, SubstanceInput()};
    source->SetPrototypeName("Rocky");
    source->SetAnimationUpdateRate(30);
    // Gives sixteen different bytes; the last is 15 * 16 + 1 = 241 = 0xF1, which is checked after
    // the read.
    for (int i = 0; i < 16; ++i)
        source->GetHash().bytes[i] = uint8_t(i * 16 + 1);

    const std::vector<uint8_t> bytes = Write(*source);
    const TypeTree tree = ProceduralTestTree(*source);
    const std::vector<uint8_t> bigEndian = StoredLayout(tree, bytes, true).bytes;
    // Without a difference between the two, the swapped readers would prove nothing.
    ASSERT_NE(bytes, bigEndian);
    const struct
    {
        const char* name;
        std::function<void(ProceduralMaterial&)> read;
    } readers[] = {
        {"native", [&](ProceduralMaterial& m) { MaterialTransfer::Read(bytes, [&](NativeStreamReader& r) { m.TransferRead(r); }); }},
        {"swapped",
         [&](ProceduralMaterial& m) {
             // blocks and cacher have to outlive the reader, which pulls the bytes through them.
             MaterialTransfer::Blocks blocks(bigEndian);
             MemoryCacherReadBlocks cacher = blocks.MakeCacher();
             SwappedStreamReader reader(TransferFlags::SwapEndian, kMemBaseObject);
             reader.GetCacheReader().InitRead(cacher, 0, bigEndian.size());
             m.TransferReadSwapped(reader);
         }},
        {"checked", [&](ProceduralMaterial& m) { CheckedReadProcedural(tree, bytes, 0, m); }},
        {"checked swapped", [&](ProceduralMaterial& m) { CheckedReadProcedural(tree, bigEndian, TransferFlags::SwapEndian, m); }},
    };
    for (const auto& reader : readers)
    {
        SCOPED_TRACE(reader.name);
        LogCapture log;
        ProceduralMaterial* target = MakeMaterial("");
        reader.read(*target);
        // The capture starts before the read, so a complaint logged by the reader fails the test
        // even if the values come out right.
        EXPECT_EQ("", LogCapture::Text());
        // Writing the result again covers the stored fields that are not compared one by one
        // below.
        EXPECT_EQ(bytes, Write(*target));
        EXPECT_STREQ("Rock", target->GetName());
        EXPECT_EQ(10, target->GetWidth());
        EXPECT_EQ(8, target->GetHeight());
        EXPECT_FALSE(target->GetGenerateMipmaps());
        EXPECT_EQ(4, target->GetLoadingBehavior());
        EXPECT_EQ(1236, target->GetTextureReferences().at(1).GetInstanceID());
        ASSERT_EQ(2u, target->GetInputs().size());
        const SubstanceInput& read = target->GetInputs()[0];
        EXPECT_EQ("Seed", read.label);
        EXPECT_EQ(0xABCDEF01u, read.internalIdentifier);
        EXPECT_EQ(9.5f, read.maximum);
        EXPECT_EQ((std::set<uint32_t>{3, 9}), read.alteredTexturesUID);
        EXPECT_EQ("three", read.enumValues.at(1).text);
        EXPECT_EQ(1250, read.value.texture.GetInstanceID());
        EXPECT_EQ(SubstanceInput::kMustBePushed, target->GetInputs()[1].flags);
        EXPECT_EQ("Rocky", target->GetPrototypeName());
        EXPECT_EQ(30, target->GetAnimationUpdateRate());
        EXPECT_EQ(0xF1, target->GetHash().bytes[15]);
    }

    VisitRecordingFunctor functor;
    PPtrRemapper remapper(0, false);
    remapper.SetGenerateIDFunctor(&functor);
    source->TransferRemap(remapper);
    std::vector<InstanceID> visited;
    // Ids of 0 stand for null references, such as the texture of the second input, and are
    // dropped. What is left comes in stored order: textures, package, input texture.
    std::copy_if(functor.visited.begin(), functor.visited.end(), std::back_inserter(visited), [](InstanceID id) { return id != 0; });
    EXPECT_EQ((std::vector<InstanceID>{1234, 1236, 1240, 1250}), visited);
}

TEST_F(ProceduralMaterialTransferTest, TypeTreeNamesTheStoredLayout)
{
    ProceduralMaterial* material = MakeMaterial("Tree");
    material->GetInputs().resize(1);
    const TypeTree tree = ProceduralTestTree(*material);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("ProceduralMaterial", root.GetTypeName());
    EXPECT_EQ(6, root.GetNode()->m_Version);
    // The list is in stored order. The first seven fields come from Material, and the procedural
    // ones start at m_Width.
    ExpectChildren(root, {{"m_Name", "string"},
                          {"m_Shader", "PPtr<Shader>"},
                          {"m_ShaderKeywords", "string"},
                          {"m_LightmapFlags", "unsigned int"},
                          {"m_CustomRenderQueue", "int"},
                          {"stringTagMap", "map"},
                          {"m_SavedProperties", "ZolvaPropertySheet"},
                          {"m_Width", "int"},
                          {"m_Height", "int"},
                          {"m_GenerateMipmaps", "bool"},
                          {"m_Textures", "vector"},
                          {"m_Flags", "unsigned int"},
                          {"m_LoadingBehavior", "int"},
                          {"m_SubstancePackage", "PPtr<SubstanceArchive>"},
                          {"m_Inputs", "vector"},
                          {"m_PrototypeName", "string"},
                          {"m_AnimationUpdateRate", "int"},
                          {"m_Hash", "Hash128"}});
    EXPECT_STREQ("PPtr<ProceduralTexture>", root.FindChildByPath("m_Textures.Array.data").GetTypeName());
    // A bool takes one byte, so padding has to follow it to bring the count of m_Textures to a
    // four-byte boundary.
    EXPECT_NE(0u, root.FindChildByPath("m_GenerateMipmaps").GetNode()->m_MetaFlag & TransferMetaFlags::AlignAfter);
    const TypeTreeIterator input = root.FindChildByPath("m_Inputs.Array.data");
    EXPECT_STREQ("SubstanceInput", input.GetTypeName());
    ExpectChildren(input, {{"name", "string"},
                           {"label", "string"},
                           {"group", "string"},
                           {"type", "int"},
                           {"value", "SubstanceValue"},
                           {"internalType", "int"},
                           {"internalIndex", "unsigned int"},
                           {"internalIdentifier", "unsigned int"},
                           {"componentLabels", "vector"},
                           {"minimum", "float"},
                           {"maximum", "float"},
                           {"step", "float"},
                           {"flags", "unsigned int"},
                           {"alteredTexturesUID", "set"},
                           {"enumValues", "vector"}});
    // The four scalars are separate named fields, not an array with a count, which is why the
    // record spelled out earlier has four floats with no length before them.
    ExpectChildren(input.FindChildByPath("value"), {{"scalar[0]", "float"},
                                                    {"scalar[1]", "float"},
                                                    {"scalar[2]", "float"},
                                                    {"scalar[3]", "float"},
                                                    {"texture", "PPtr<Texture2D>"}});
    EXPECT_STREQ("unsigned int", input.FindChildByPath("alteredTexturesUID.Array.data").GetTypeName());
    EXPECT_STREQ("string", input.FindChildByPath("componentLabels.Array.data").GetTypeName());
    const TypeTreeIterator item = input.FindChildByPath("enumValues.Array.data");
    EXPECT_STREQ("SubstanceEnumItem", item.GetTypeName());
    ExpectChildren(item, {{"value", "int"}, {"text", "string"}});
    // The hash is likewise stored as sixteen named bytes, so [15] is the last.
    EXPECT_STREQ("UInt8", root.FindChildByPath("m_Hash.bytes[15]").GetTypeName());
}
} // namespace
