/*
 * Links procedural materials against a small package built in code and checks the result: shared
 * linked data and its reference counts, rewritten identifiers, log messages and rendered pixels.
 * MakePrototype builds the graphs, TwoPrototypePackage serializes them, and the fixture's textures
 * and materials refer to them by uid. A test hands materials to LinkProceduralMaterials, then
 * reads the linked data back with Parse or renders an output through the material's handle with
 * Render. Linking needs the render context that SetUp installs, and TearDown makes the materials
 * release their linked data before that context goes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/ProceduralKit/ProceduralRenderer.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Shaders/Procedural/ProceduralLinking.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/Tests/ProceduralGraphSupport.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

using namespace ProceduralKit;

namespace
{
// Prototype name with inputs "$outputsize" (uid + 1, 8 x 8 pixels), "$randomseed" (uid + 2)
// and "tint" (uid + 3, altering the tinted output), and outputs: a checker of red and blue
// 4-pixel cells (uid 100 + 10 k) and the tint (uid 101 + 10 k).
Prototype MakePrototype(const char* name, uint32_t k)
{
    Prototype prototype;
    prototype.name = name;
    // Keeps the uids of two prototypes apart so that they can share a package: k = 0 gives inputs
    // 1 to 3 and outputs 100 and 101, k = 1 gives inputs 11 to 13 and outputs 110 and 111.
    const uint32_t inputBase = 10 * k;
    // The size is stored as powers of two, so {3, 3} means 2^3 = 8 pixels a side.
    prototype.inputs = {GraphInput(inputBase + 1, "$outputsize", 8, {3, 3}), GraphInput(inputBase + 2, "$randomseed", 4),
                        GraphInput(inputBase + 3, "tint", 3, {0.2f, 0, 0, 1}, {101 + 10 * k})};
    Node checker = GraphNode(kNodeChecker);
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    std::copy(red, red + 4, checker.colour);
    std::copy(blue, blue + 4, checker.colour2);
    checker.parameters[0] = 2;
    // The order matters: the last value of each output below is an index into this list, 0 for the
    // checker and 1 for the node that reads the tint input.
    prototype.nodes = {checker, GraphNode(kNodeInputValue, {}, inputBase + 3)};
    prototype.outputs = {{100 + 10 * k, "checker", 0}, {101 + 10 * k, "tint", 1}};
    return prototype;
}

std::vector<uint8_t> TwoPrototypePackage()
{
    Package package;
    package.prototypes = {MakePrototype("A", 0), MakePrototype("B", 1)};
    return WritePackage(package);
}

// Puts one uid in both halves of a texture's 64-bit UID. The upper half keeps the package's uid,
// while the link may rename the lower one. The cast comes before the shift because shifting a
// 32-bit value by 32 is undefined.
uint64_t Both(uint32_t uid)
{
    return uint64_t(uid) << 32 | uid;
}

class ProceduralLinkingTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        ASSERT_EQ(kResultOk, RenderContextInit(&context, nullptr, kRenderDeviceCode, 0));
        // The kit's allocations go through this pair, which is why the tests give rendered pixels
        // back with FreeForProceduralKit and not with free or delete.
        RenderContextSetCallback(context, kSlotMalloc, reinterpret_cast<void*>(&AllocateForProceduralKit));
        RenderContextSetCallback(context, kSlotFree, reinterpret_cast<void*>(&FreeForProceduralKit));
        SetProceduralRenderContext(context);
    }
    void TearDown() override
    {
        // The materials release their linked data while the context still exists. The global
        // pointer is cleared before the context is released, so that it does not point at a
        // released one.
        for (ProceduralMaterial* material : materials)
            material->ReleaseLinkedData();
        SetProceduralRenderContext(nullptr);
        RenderContextRelease(context);
        TextureTest::TearDown();
    }

    SubstanceArchive* MakeArchive(const std::vector<uint8_t>& package)
    {
        auto* archive = Make<SubstanceArchive>(kSubstanceArchiveClassID);
        archive->SetPackageData(package.data(), package.size());
        return archive;
    }

    ProceduralTexture* MakeTexture(uint32_t packageUID, int format = ProceduralTexture::kFormatRaw)
    {
        auto* texture = Make<ProceduralTexture>(kProceduralTextureClassID);
        texture->SetFormat(format);
        // Derives the texture format from the format just set, so it has to follow SetFormat;
        // format 0, for instance, ends up as kTexFormatPVRTC_RGBA4.
        texture->UpdateTextureFormat();
        texture->SetSubstanceTextureUID(Both(packageUID));
        return texture;
    }

    // A material of the prototype (k: its index in the package) with its checker and tint outputs
    // and its three inputs, identified as the package names them.
    ProceduralMaterial* MakeMaterial(SubstanceArchive* archive, const char* prototype, uint32_t k, uint32_t flags = 0)
    {
        auto* material = Make<ProceduralMaterial>(kProceduralMaterialClassID);
        material->SetName(prototype);
        material->SetPrototypeName(prototype);
        material->SetPackage(archive);
        material->SetFlags(flags);
        // The tests index by this order: texture 0 is the checker and 1 the tint. k has to match
        // the named prototype, or the uids will not be those of its graph.
        material->GetTextures() = {MakeTexture(100 + 10 * k), MakeTexture(101 + 10 * k)};
        const char* names[3] = {"$outputsize", "$randomseed", "tint"};
        for (uint32_t i = 0; i < 3; ++i)
        {
            SubstanceInput input;
            input.name = names[i];
            input.internalIdentifier = 10 * k + i + 1;
            input.internalIndex = i;
            material->GetInputs().push_back(input);
        }
        materials.push_back(material);
        return material;
    }

    // Reads the linked data back for inspection. A fatal assertion cannot be used in a function
    // that returns a value, so after a failed read the caller still gets a LinkedData and goes on.
    static LinkedData Parse(const SubstanceLinkedData& linked)
    {
        LinkedData data;
        std::string error;
        EXPECT_TRUE(ReadLinkedData(linked.data, 0, data, &error)) << error;
        return data;
    }

    // Renders the texture's output through the material's handle and takes it.
    static OutputData Render(ProceduralMaterial& material, const ProceduralTexture& texture)
    {
        // The cast keeps the lower half of the UID, the uid the output has in the linked data,
        // which may differ from the one in the package.
        const uint32_t uid = uint32_t(texture.GetSubstanceTextureUID());
        OutputData output{};
        EXPECT_EQ(kResultOk, RenderHandlePushOutputs(material.GetHandle(), kPushOutputsRender, &uid, 1, nullptr));
        EXPECT_EQ(kResultOk, RenderHandleStart(material.GetHandle(), 0));
        // Taking the output has to follow the push and the start. The caller then owns the pixels
        // and frees them with FreeForProceduralKit.
        EXPECT_EQ(kResultOk, RenderHandleTakeOutputs(material.GetHandle(), kOutputsByUID, uid, 1, &output));
        return output;
    }

    RenderContext* context = nullptr;
    std::vector<ProceduralMaterial*> materials;
};
} // namespace

TEST_F(ProceduralLinkingTest, OnePrototypeTwiceIsPushedTwiceAndTwoPrototypesOnce)
{
    SubstanceArchive* archive = MakeArchive(TwoPrototypePackage());
    ProceduralMaterial* first = MakeMaterial(archive, "A", 0);
    ProceduralMaterial* second = MakeMaterial(archive, "A", 0);
    LinkProceduralMaterials({first, second});
    ASSERT_NE(nullptr, first->GetLinkedData());
    EXPECT_EQ(first->GetLinkedData(), second->GetLinkedData());
    EXPECT_EQ(2, first->GetLinkedData()->referenceCount);
    // Two materials of the same prototype need the package of two pushed twice, 2 x 2 = 4
    // prototypes.
    EXPECT_EQ(4u, Parse(*first->GetLinkedData()).package.prototypes.size());
    // The second copy's outputs and inputs were renamed apart; both render their own checker.
    EXPECT_NE(uint32_t(first->GetTextures()[0]->GetSubstanceTextureUID()), uint32_t(second->GetTextures()[0]->GetSubstanceTextureUID()));
    EXPECT_NE(first->GetInputs()[2].linkedIdentifier, second->GetInputs()[2].linkedIdentifier);
    // The rename touches the lower half alone, so the output can still be traced to uid 100 of the
    // package.
    EXPECT_EQ(100u, first->GetTextures()[0]->GetSubstanceTextureUID() >> 32);
    EXPECT_EQ(100u, second->GetTextures()[0]->GetSubstanceTextureUID() >> 32);
    for (ProceduralMaterial* material : {first, second})
    {
        const OutputData output = Render(*material, *material->GetTextures()[0]);
        EXPECT_EQ(8, output.width);
        EXPECT_EQ(255, output.pixels[0]);
        // At 4 bytes a pixel, offset 4 * 4 + 2 = 18 is the blue byte of pixel 4 in the first row,
        // where the second cell starts.
        EXPECT_EQ(255, output.pixels[4 * 4 + 2]);
        FreeForProceduralKit(output.pixels);
    }
    // The record of what was pushed belongs to one batch and has to be empty again afterwards, as
    // the next batch below uses the same archive.
    EXPECT_FALSE(archive->packagePushed);
    EXPECT_TRUE(archive->pushedPrototypes.empty());

    ProceduralMaterial* a = MakeMaterial(archive, "A", 0);
    ProceduralMaterial* b = MakeMaterial(archive, "B", 1);
    LinkProceduralMaterials({a, b});
    ASSERT_NE(nullptr, a->GetLinkedData());
    EXPECT_EQ(a->GetLinkedData(), b->GetLinkedData());
    EXPECT_EQ(2u, Parse(*a->GetLinkedData()).package.prototypes.size());
}

TEST_F(ProceduralLinkingTest, AMaterialLinkedAgainLetsGoOfItsEarlierBatch)
{
    SubstanceArchive* archive = MakeArchive(TwoPrototypePackage());
    ProceduralMaterial* first = MakeMaterial(archive, "A", 0);
    ProceduralMaterial* second = MakeMaterial(archive, "B", 1);
    LinkProceduralMaterials({first, second});
    SubstanceLinkedData* earlier = second->GetLinkedData();
    ASSERT_NE(nullptr, earlier);
    ASSERT_EQ(2, earlier->referenceCount);
    // Linking first alone gives it new data and takes one reference from the earlier batch, 2 to
    // 1. The earlier pointer stays valid because second still holds the other reference.
    LinkProceduralMaterials({first});
    ASSERT_NE(nullptr, first->GetLinkedData());
    EXPECT_NE(earlier, first->GetLinkedData());
    EXPECT_EQ(1, first->GetLinkedData()->referenceCount);
    EXPECT_EQ(earlier, second->GetLinkedData());
    EXPECT_EQ(1, earlier->referenceCount);
}

TEST_F(ProceduralLinkingTest, ABatchWhereEveryMaterialFailsLinksNothing)
{
    SubstanceArchive* archive = MakeArchive(TwoPrototypePackage());
    ProceduralMaterial* first = MakeMaterial(archive, "A", 0);
    ProceduralMaterial* second = MakeMaterial(archive, "B", 1);
    // Outputs the package does not have.
    first->GetTextures()[0]->SetSubstanceTextureUID(Both(999));
    // The package has outputs 100, 101, 110 and 111, so a single wrong uid is enough to break a
    // material.
    second->GetTextures()[1]->SetSubstanceTextureUID(Both(998));
    ProceduralMaterial* skipped = MakeMaterial(archive, "A", 0);
    // With this loading behaviour the link passes the material over: it gets no linked data but is
    // not marked broken either.
    skipped->SetLoadingBehavior(3);
    LogCapture log;
    LinkProceduralMaterials({first, second, skipped});
    EXPECT_TRUE(first->IsBroken());
    EXPECT_TRUE(second->IsBroken());
    EXPECT_FALSE(skipped->IsBroken());
    for (ProceduralMaterial* material : {first, second, skipped})
        EXPECT_EQ(nullptr, material->GetLinkedData());
    const std::string text = LogCapture::Text();
    const std::string failure = "Failed to pack procedural (ShuffleOutputs, " + std::to_string(kResultUnknownUID) + ")";
    EXPECT_NE(std::string::npos, text.find(failure)) << text;
    // The first and last match differ only if the message occurs at least twice.
    EXPECT_NE(text.find(failure), text.rfind(failure)) << "one message per material";
}

TEST_F(ProceduralLinkingTest, ABorrowingMaterialLinkedAloneSharesTheArchivesBuffer)
{
    SubstanceArchive* archive = MakeArchive(TwoPrototypePackage());
    // With this flag the linked bytes are kept by the archive under the prototype's name, and the
    // material's linked data points at them.
    ProceduralMaterial* original = MakeMaterial(archive, "A", 0, ProceduralMaterial::kFlagLinkedDataBorrowed);
    LinkProceduralMaterials({original});
    ASSERT_NE(nullptr, original->GetLinkedData());
    ASSERT_TRUE(archive->HasLinkedData("A"));
    EXPECT_EQ(archive->GetLinkedData("A"), original->GetLinkedData()->data);

    // A copy linked alone skips the link and renders from the archive's buffer, read with no size.
    ProceduralMaterial* copy = MakeMaterial(archive, "A", 0, ProceduralMaterial::kFlagLinkedDataBorrowed);
    LinkProceduralMaterials({copy});
    ASSERT_NE(nullptr, copy->GetLinkedData());
    EXPECT_NE(original->GetLinkedData(), copy->GetLinkedData());
    EXPECT_EQ(archive->GetLinkedData("A"), copy->GetLinkedData()->data);
    const OutputData output = Render(*copy, *copy->GetTextures()[0]);
    EXPECT_EQ(255, output.pixels[0]);
    FreeForProceduralKit(output.pixels);
}

TEST_F(ProceduralLinkingTest, InputsAreFoundInTheHandleOrBreakTheMaterial)
{
    SubstanceArchive* archive = MakeArchive(TwoPrototypePackage());
    // Data without identifiers reads them from a link of the package alone, by index.
    ProceduralMaterial* unnamed = MakeMaterial(archive, "B", 1);
    for (SubstanceInput& input : unnamed->GetInputs())
        input.internalIdentifier = 0;
    // Indices count through the inputs of the whole package: A takes 0 to 2, so the inputs of B
    // are 3 to 5 and resolve to uids 11 to 13.
    unnamed->GetInputs()[0].internalIndex = 3;
    unnamed->GetInputs()[1].internalIndex = 4;
    unnamed->GetInputs()[2].internalIndex = 5;
    ProceduralMaterial* stale = MakeMaterial(archive, "A", 0);
    // No input of the package has uid 77, so the lookup fails and breaks this material, but not
    // the other one in the batch.
    stale->GetInputs()[2].internalIdentifier = 77;
    LogCapture log;
    LinkProceduralMaterials({unnamed, stale});
    EXPECT_EQ(11u, unnamed->GetInputs()[0].internalIdentifier);
    EXPECT_EQ(12u, unnamed->GetInputs()[1].internalIdentifier);
    EXPECT_EQ(13u, unnamed->GetInputs()[2].internalIdentifier);
    ASSERT_NE(nullptr, unnamed->GetLinkedData());
    InputDescription description{};
    ASSERT_EQ(kResultOk, RenderHandleGetInputDescription(unnamed->GetHandle(), unnamed->GetInputs()[2].internalIndex, &description));
    EXPECT_EQ(13u, description.uid);
    EXPECT_TRUE(stale->IsBroken());
    EXPECT_EQ(nullptr, stale->GetLinkedData());
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Failed to pack procedurals (ProceduralInputDesc)"));
    EXPECT_EQ(1, unnamed->GetLinkedData()->referenceCount);
}

TEST_F(ProceduralLinkingTest, BakedSizeAndSeedBecomeConstantsOfTheLink)
{
    SubstanceArchive* archive = MakeArchive(TwoPrototypePackage());
    ProceduralMaterial* material = MakeMaterial(archive, "A", 0, ProceduralMaterial::kFlagSizeAndSeedBaked);
    // The fraction is cut off, so 1.9 is baked as 1, which is 2^1 = 2 pixels; rounding would give
    // 4.
    material->GetInputs()[0].value.scalar[0] = 1.9f;
    material->GetInputs()[0].value.scalar[1] = 1.0f;
    LinkProceduralMaterials({material});
    ASSERT_NE(nullptr, material->GetLinkedData());
    const LinkedData data = Parse(*material->GetLinkedData());
    ASSERT_EQ(2u, data.constants.size());
    EXPECT_EQ(1u, data.constants[0].uid);
    EXPECT_EQ(1, data.constants[0].values[0]);
    // An index of all ones marks a baked input, which the handle no longer offers for pushing.
    EXPECT_EQ(uint32_t(-1), material->GetInputs()[0].internalIndex);
    EXPECT_EQ(uint32_t(-1), material->GetInputs()[1].internalIndex);
    const OutputData output = Render(*material, *material->GetTextures()[0]);
    EXPECT_EQ(2, output.width);
    EXPECT_EQ(2, output.height);
    FreeForProceduralKit(output.pixels);
}

TEST_F(ProceduralLinkingTest, FailuresBeforeTheLinkAreLoggedAndBreakTheirMaterials)
{
    const uint8_t garbage[12] = {'Z', 'P', 'K', 'G', 1, 0, 0, 0, 9, 9, 9, 9};
    SubstanceArchive* broken = MakeArchive(std::vector<uint8_t>(garbage, garbage + sizeof(garbage)));
    ProceduralMaterial* unpushable = MakeMaterial(broken, "A", 0);
    LogCapture log;
    LinkProceduralMaterials({unpushable});
    EXPECT_TRUE(unpushable->IsBroken());
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Failed to pack procedural (proceduralLinkerHandlePushAssemblyMemory)"));

    // Without a render context no handle can be made.
    SetProceduralRenderContext(nullptr);
    ProceduralMaterial* homeless = MakeMaterial(MakeArchive(TwoPrototypePackage()), "A", 0);
    LinkProceduralMaterials({homeless});
    EXPECT_TRUE(homeless->IsBroken());
    EXPECT_EQ(nullptr, homeless->GetLinkedData());
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Failed to pack procedurals (proceduralHandleInit)"));
}

TEST_F(ProceduralLinkingTest, UsageModesAndAlphaSourcesShapeTheChannels)
{
    SubstanceArchive* archive = MakeArchive(TwoPrototypePackage());
    ProceduralMaterial* material = MakeMaterial(archive, "A", 0);
    ProceduralTexture& normal = *material->GetTextures()[0];
    normal.SetUsageMode(4);
    ProceduralTexture& tinted = *material->GetTextures()[1];
    tinted.SetAlphaSource(1);
    // Only the upper half is set, so the link has to find the alpha source by its package uid and
    // fill in the linked one itself.
    tinted.SetAlphaSourceUID(uint64_t(100) << 32);
    // Leaves the tint output out of the set, so that finding 101 there afterwards shows the link
    // added it.
    material->GetInputs()[2].alteredTexturesUID = {100};
    LinkProceduralMaterials({material});
    ASSERT_NE(nullptr, material->GetLinkedData());
    const LinkedData data = Parse(*material->GetLinkedData());
    ASSERT_EQ(2u, data.outputs.size());
    const OutputChannels& mapped = data.outputs[0].channels;
    EXPECT_EQ(1u, mapped.levelMapping);
    EXPECT_EQ(1u, mapped.channels[1].component);
    // Low 1 and high 0 turn the channel upside down: a value of 0.25 comes out as 0.75.
    EXPECT_EQ(1.0f, mapped.channels[1].levelLow);
    EXPECT_EQ(0.0f, mapped.channels[1].levelHigh);
    // The tint's alpha is the checker's grey (component 0), and the input that alters the
    // checker now alters the tint too.
    const OutputChannels& alpha = data.outputs[1].channels;
    EXPECT_EQ(0u, alpha.levelMapping);
    EXPECT_EQ(100u, alpha.channels[3].outputUID);
    EXPECT_EQ(0u, alpha.channels[3].component);
    EXPECT_EQ(101u, alpha.channels[0].outputUID);
    EXPECT_EQ(1u, material->GetInputs()[2].alteredTexturesUID.count(101));
    EXPECT_EQ(101u, tinted.GetSavedOutputUID());
}

TEST_F(ProceduralLinkingTest, APVRTCOutputDecodesToItsBlockMeans)
{
    SubstanceArchive* archive = MakeArchive(TwoPrototypePackage());
    ProceduralMaterial* material = MakeMaterial(archive, "A", 0);
    // Replaces the raw checker with a compressed one of the same uid. This has to happen before
    // the link, so that the output is linked with the new format.
    material->GetTextures()[0] = MakeTexture(100, 0);
    ASSERT_EQ(kTexFormatPVRTC_RGBA4, material->GetTextures()[0]->GetTextureFormat());
    LinkProceduralMaterials({material});
    ASSERT_NE(nullptr, material->GetLinkedData());
    const OutputData output = Render(*material, *material->GetTextures()[0]);
    ASSERT_EQ(8, output.width);
    ASSERT_EQ(4, output.mipCount);
    std::vector<uint8_t> decoded(8 * 8 * 4);
    ASSERT_TRUE(DecompressPVRTC(kTexFormatPVRTC_RGBA4, 8, 8, output.pixels, 8, 8, decoded.data()));
    // Block centres decode to the block's own colour: red cells and blue cells of 4 pixels, the
    // blue ones translucent.
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx)
        {
            // Takes pixel (2, 2) within each 4 x 4 block. Block bx = 1, by = 0 gives row 2, column
            // 6, so the offset is (2 * 8 + 6) * 4 = 88.
            const uint8_t* pixel = &decoded[(size_t(by * 4 + 2) * 8 + size_t(bx * 4 + 2)) * 4];
            const bool blue = ((bx + by) & 1) != 0;
            EXPECT_EQ(blue ? 0 : 255, pixel[0]) << bx << "," << by;
            EXPECT_EQ(0, pixel[1]) << bx << "," << by;
            EXPECT_EQ(blue ? 255 : 0, pixel[2]) << bx << "," << by;
            // The alpha is the grey of the output's first component.
            EXPECT_EQ(blue ? 0 : 255, pixel[3]) << bx << "," << by;
        }
    // An 8 x 8 level at 4 bits a pixel takes 32 bytes, also the least a PVRTC level can take, so
    // the three smaller levels need 32 bytes each as well.
    EXPECT_EQ(size_t(CalculateImageMipMapSize(8, 8, kTexFormatPVRTC_RGBA4, 4)), size_t(4 * 32));
    FreeForProceduralKit(output.pixels);
}
