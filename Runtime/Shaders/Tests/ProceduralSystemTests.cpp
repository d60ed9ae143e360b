/*
 * Runs the procedural system end to end on a tiny graph and checks which outputs are generated and
 * uploaded, then tests how materials take input values. The fixture links materials to a package
 * built in memory; tests queue input changes, request processing, and call Update until no work is
 * left, while a recording device keeps the uploads to compare. An input change needs a processing
 * request to take effect, so both are queued before the system is drained. Tests of time, clamping
 * and refused inputs work on unlinked materials and need no generation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/ProceduralKit/ProceduralRenderer.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Shaders/Procedural/ProceduralLinking.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralSystem.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/Tests/ProceduralGraphSupport.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

using namespace ProceduralKit;

namespace
{
// A graph of 4 x 4 pixels: output 100 is the "tint" input, output 101 a constant grey.
std::vector<uint8_t> TintPackage()
{
    Prototype prototype;
    prototype.name = "Tint";
    // The size is given as powers of two, so 2, 2 means 4 x 4 pixels. The last list of "tint"
    // names the output it alters, 100.
    prototype.inputs = {GraphInput(1, "$outputsize", 8, {2, 2}), GraphInput(2, "tint", 3, {}, {100})};
    Node grey = GraphNode(kNodeConstant);
    grey.colour[0] = grey.colour[1] = grey.colour[2] = 0.5f;
    prototype.nodes = {GraphNode(kNodeInputValue, {}, 2), grey};
    // The last number is an index into nodes: output 100 reads node 0, the input value, and output
    // 101 reads node 1, the grey.
    prototype.outputs = {{100, "tint", 0}, {101, "grey", 1}};
    Package package;
    package.prototypes = {prototype};
    return WritePackage(package);
}

class ProceduralSystemTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        CreateProceduralSystem();
        system = GetProceduralSystem();
    }
    void TearDown() override
    {
        // Every material is withdrawn from the system before any linked data is released, so no
        // queued work refers to data that is gone. The system itself goes before the base fixture
        // is torn down.
        for (ProceduralMaterial* material : materials)
            system->NotifyMaterialDestroyed(material);
        for (ProceduralMaterial* material : materials)
            material->ReleaseLinkedData();
        DestroyProceduralSystem();
        TextureTest::TearDown();
    }

    // A linked material of the tint graph with both outputs in RGBA.
    ProceduralMaterial* MakeLinkedMaterial(uint32_t flags = 0)
    {
        auto* archive = Make<SubstanceArchive>(kSubstanceArchiveClassID);
        const std::vector<uint8_t> package = TintPackage();
        archive->SetPackageData(package.data(), package.size());
        auto* material = Make<ProceduralMaterial>(kProceduralMaterialClassID);
        // Must equal the name of the prototype in the package, by which linking finds the graph.
        material->SetPrototypeName("Tint");
        material->SetPackage(archive);
        material->SetFlags(flags);
        for (uint32_t uid : {100u, 101u})
        {
            auto* texture = Make<ProceduralTexture>(kProceduralTextureClassID);
            texture->SetFormat(ProceduralTexture::kFormatRaw);
            texture->UpdateTextureFormat();
            texture->SetSubstanceTextureUID(uint64_t(uid) << 32 | uid);
            texture->SetOwner(material);
            material->GetTextures().push_back(texture);
        }
        const char* names[2] = {"$outputsize", "tint"};
        for (uint32_t i = 0; i < 2; ++i)
        {
            SubstanceInput input;
            input.name = names[i];
            // Types and identifiers repeat those of the package: 8 and 1 for "$outputsize", 3 and
            // 2 for "tint".
            input.internalType = i == 0 ? 8 : 3;
            input.internalIdentifier = i + 1;
            // Output 101 is left out, which is why a later change of "tint" does not generate the
            // grey texture again.
            input.alteredTexturesUID = {100};
            if (i == 0)
                input.value.scalar[0] = input.value.scalar[1] = 2;
            material->GetInputs().push_back(input);
        }
        // Comes last, once the package, textures and inputs are all in place.
        LinkProceduralMaterials({material});
        EXPECT_NE(nullptr, material->GetHandle());
        // Generate and TearDown walk this list, so a linked material that is not in it would be
        // neither processed nor released.
        materials.push_back(material);
        return material;
    }

    // Wakes the thread and uploads until the material's work is done.
    void Generate()
    {
        for (ProceduralMaterial* material : materials)
            system->QueueProcessing(material);
        Drain();
    }
    void Drain()
    {
        // Update is called here on the test's thread while generation runs on the system's own.
        // The limit of 5000 rounds, each with a sleep of 1 ms, turns a hang into a failed
        // expectation.
        for (int i = 0; i < 5000 && system->HasWork(); ++i)
        {
            system->Update(false);
            Thread::Sleep(0.001);
        }
        EXPECT_FALSE(system->HasWork());
    }

    // The uploads the texture has had, generated ones (4 x 4 RGBA) only.
    int GeneratedUploads(const ProceduralTexture& texture) const
    {
        int count = 0;
        // The device records uploads of all textures, so they are matched by texture ID as well as
        // by width.
        for (const RecordingTextureDevice::Upload& upload : device.uploads)
            count += upload.texture == texture.GetTextureID() && upload.width == 4 ? 1 : 0;
        return count;
    }

    ProceduralSystem* system = nullptr;
    std::vector<ProceduralMaterial*> materials;
};

SubstanceValue Value(float a, float b = 0, float c = 0, float d = 0)
{
    SubstanceValue value;
    value.scalar[0] = a;
    value.scalar[1] = b;
    value.scalar[2] = c;
    value.scalar[3] = d;
    return value;
}
} // namespace

TEST(ProceduralBudgetTest, LevelsMapToTheirBudgets)
{
    // Levels 0 to 2 double from 64 MiB through 128 MiB to 256 MiB; levels 3 and 4 leave that
    // pattern with 0 and 1 byte.
    EXPECT_EQ(0x4000000u, ProceduralMemoryBudgetBytes(0));
    EXPECT_EQ(0x8000000u, ProceduralMemoryBudgetBytes(1));
    EXPECT_EQ(0x10000000u, ProceduralMemoryBudgetBytes(2));
    EXPECT_EQ(0u, ProceduralMemoryBudgetBytes(3));
    EXPECT_EQ(1u, ProceduralMemoryBudgetBytes(4));
}

TEST_F(ProceduralSystemTest, AnIdleSystemHasNothingToWakeItsThreadFor)
{
    EXPECT_FALSE(system->HasWork());
    system->Update(false);
    EXPECT_FALSE(system->HasWork());
    EXPECT_TRUE(system->IsLoadFinished());
}

TEST_F(ProceduralSystemTest, GenerationRunsOnTheThreadAndUploadsEveryChangedOutput)
{
    ProceduralMaterial* material = MakeLinkedMaterial();
    // Queued before Generate requests the processing, so the first generation already uses this
    // colour.
    system->QueueInput(material, "tint", Value(1, 0.5f, 0, 1));
    Generate();
    ProceduralTexture& tint = *material->GetTextures()[0];
    ProceduralTexture& grey = *material->GetTextures()[1];
    EXPECT_EQ(ProceduralTexture::kUploadStateGenerated, tint.GetUploadState());
    EXPECT_EQ(4, tint.GetDataWidth());
    // An assertion, because the loop below would check nothing if there were no upload.
    ASSERT_EQ(1, GeneratedUploads(tint));
    EXPECT_EQ(1, GeneratedUploads(grey));
    for (const RecordingTextureDevice::Upload& upload : device.uploads)
        if (upload.texture == tint.GetTextureID() && upload.width == 4)
            EXPECT_EQ(128, upload.data[1]);

    // Only the output the changed input alters is generated again.
    system->QueueInput(material, "tint", Value(0, 1, 0, 1));
    Generate();
    // The counts are totals since the start: tint goes from 1 to 2, grey stays at 1.
    EXPECT_EQ(2, GeneratedUploads(tint));
    EXPECT_EQ(1, GeneratedUploads(grey));
}

TEST_F(ProceduralSystemTest, AReadableMaterialRegeneratesEveryOutput)
{
    ProceduralMaterial* material = MakeLinkedMaterial(ProceduralMaterial::kFlagReadable);
    Generate();
    // No input changed since the first round, yet both outputs are generated again; without the
    // readable flag an unaffected output keeps its count.
    Generate();
    EXPECT_EQ(2, GeneratedUploads(*material->GetTextures()[0]));
    EXPECT_EQ(2, GeneratedUploads(*material->GetTextures()[1]));
}

TEST_F(ProceduralSystemTest, AnInputChangeWithoutAGenerationRequestIsDroppedByTheNextUpdate)
{
    ProceduralMaterial* material = MakeLinkedMaterial();
    Generate();
    // Queued without QueueProcessing. The change counts as work until an Update discards it, so
    // the input keeps its 0 and the upload count stays at 1.
    system->QueueInput(material, "tint", Value(1, 1, 1, 1));
    EXPECT_TRUE(system->HasWork());
    Drain();
    EXPECT_EQ(0.0f, material->GetInputs()[1].value.scalar[0]);
    EXPECT_EQ(1, GeneratedUploads(*material->GetTextures()[0]));
}

TEST_F(ProceduralSystemTest, TwoRequestsWhileSubmittedMakeOneAndADestroyedMaterialLeavesNone)
{
    ProceduralMaterial* material = MakeLinkedMaterial();
    system->QueueProcessing(material);
    system->QueueInput(material, "tint", Value(0.25f));
    system->QueueProcessing(material);
    // No Update comes between the requests and this notice, so they are all still pending; the
    // system must have dropped them by the time the call returns.
    system->NotifyMaterialDestroyed(material);
    EXPECT_NE(0u, material->GetFlags() & ProceduralMaterial::kFlagDestroyed);
    EXPECT_FALSE(system->HasWork());
    // Destroyed once: a second notice changes nothing.
    system->NotifyMaterialDestroyed(material);

    // The same sequence without the destruction: two requests end in a single upload, and the
    // input queued between them is stored.
    ProceduralMaterial* other = MakeLinkedMaterial();
    system->QueueProcessing(other);
    system->QueueInput(other, "tint", Value(0.25f));
    system->QueueProcessing(other);
    Drain();
    EXPECT_EQ(1, GeneratedUploads(*other->GetTextures()[0]));
    EXPECT_EQ(0.25f, other->GetInputs()[1].value.scalar[0]);
}

TEST_F(ProceduralSystemTest, MissingTexturesBreakTheMaterial)
{
    auto* none = Make<ProceduralMaterial>(kProceduralMaterialClassID);
    // With no textures at all, resolving marks the material as broken.
    none->ResolveDependencies();
    EXPECT_TRUE(none->IsBroken());
    auto* missing = Make<ProceduralMaterial>(kProceduralMaterialClassID);
    missing->SetLoadingBehavior(3);
    // One reference that points to nothing is enough to break a material.
    missing->GetTextureReferences().push_back(PPtr<ProceduralTexture>());
    missing->ResolveDependencies();
    EXPECT_TRUE(missing->IsBroken());
    // A broken material takes nothing.
    SubstanceInput input;
    input.name = "tint";
    input.internalType = 3;
    missing->GetInputs().push_back(input);
    // The name and type match an existing input, so the value stays 0 because of the material's
    // state and not because of a failed lookup.
    system->QueueInput(missing, "tint", Value(1));
    EXPECT_EQ(0.0f, missing->GetInputs()[0].value.scalar[0]);
}

TEST_F(ProceduralSystemTest, TimeUpdatesAtMostOncePerRateAndAtOnceWhenTimeGoesBack)
{
    auto* material = Make<ProceduralMaterial>(kProceduralMaterialClassID);
    material->SetLoadingBehavior(3);
    SubstanceInput time;
    time.name = "$time";
    time.internalType = 0;
    material->GetInputs().push_back(time);
    // Not linked: each change is stored at once.
    const std::vector<std::pair<float, float>> steps = {{0.01f, 0.0f}, {0.05f, 0.05f}, {0.08f, 0.05f}, {0.1f, 0.1f}, {0.03f, 0.03f}};
    // From 0.05 to 0.08 is 0.03, too short for an update; from 0.05 to 0.1 is 0.05, long enough.
    // The last step goes back from 0.1 to 0.03 and is stored without waiting.
    for (const auto& [now, expected] : steps)
    {
        material->UpdateTime(now);
        EXPECT_EQ(expected, material->GetInputs()[0].value.scalar[0]) << now;
    }
}

TEST_F(ProceduralSystemTest, InputsAreClampedRoundedAndEnumerationsChecked)
{
    auto* material = Make<ProceduralMaterial>(kProceduralMaterialClassID);
    SubstanceInput clamped;
    clamped.name = "count";
    clamped.internalType = 4;
    clamped.minimum = 0;
    clamped.maximum = 2;
    clamped.flags |= SubstanceInput::kClamp;
    // A copy that keeps the range of 0 to 2 but loses the clamp flag, so the maximum should have
    // no effect on it.
    SubstanceInput rounded = clamped;
    rounded.name = "free";
    rounded.flags &= ~SubstanceInput::kClamp;
    SubstanceInput choice;
    choice.name = "choice";
    choice.type = 7;
    choice.internalType = 4;
    // Only 3 and 5 can be chosen; the 4 applied below is neither.
    choice.enumValues = {{3, "three"}, {5, "five"}};
    material->GetInputs() = {clamped, rounded, choice};
    material->ApplyInput("count", Value(2.5f));
    material->ApplyInput("free", Value(2.5f));
    material->ApplyInput("choice", Value(4));
    // The same 2.5 ends as 2 where the maximum is enforced and as 3 where it is only rounded. The
    // unlisted choice of 4 ends as 3.
    EXPECT_EQ(2.0f, material->GetInputs()[0].value.scalar[0]);
    EXPECT_EQ(3.0f, material->GetInputs()[1].value.scalar[0]);
    EXPECT_EQ(3.0f, material->GetInputs()[2].value.scalar[0]);
    EXPECT_NE(0u, material->GetInputs()[0].flags & SubstanceInput::kValueChanged);
}

TEST_F(ProceduralSystemTest, ATextureInputOfAnUnknownFormatIsRefused)
{
    auto* material = Make<ProceduralMaterial>(kProceduralMaterialClassID);
    // The expected message quotes both this name and the input's.
    material->SetName("Painted");
    SubstanceInput picture;
    picture.name = "picture";
    picture.internalType = 5;
    picture.internalIndex = 0;
    material->GetInputs().push_back(picture);
    material->GetTextureReferences().push_back(PPtr<ProceduralTexture>());
    material->ResolveDependencies();
    uint8_t request[32] = {};
    const int32_t side = 4;
    // The request carries 4 at offsets 16 and 20 for the sides and, at offset 24, the format that
    // the message reports as unsupported.
    memcpy(request + 16, &side, 4);
    memcpy(request + 20, &side, 4);
    request[24] = 4;
    // Created before the call so that the message it logs is captured.
    LogCapture log;
    material->ApplyTextureInput(0, request);
    EXPECT_NE(std::string::npos,
              LogCapture::Text().find("Failed to push procedural texture input : unsupported format 4 for input picture of material Painted"))
        << LogCapture::Text();
}
