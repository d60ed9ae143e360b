/*
 * Drives a procedural texture through its ways of getting pixels (the placeholder, baked data and
 * generated output) and reads the results from a recording device instead of a GPU. Loading
 * decides between baked data and the placeholder, and a later upload of generated output replaces
 * what is there or updates it in place. The owning material's readable flag and the texture's
 * format then decide whether a CPU copy is kept for pixel reads. The remaining tests cover the
 * link between texture and material, the stored layout across the stream readers, and copies that
 * take over a material's properties at their first upload.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralSystem.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Tests/ProceduralTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Textures and materials come from the base fixture's Make, and uploads and deletions are read
// from its device. Tests that need fields set before loading call Make themselves instead of
// MakeTexture.
class ProceduralTextureTest : public TextureTest
{
protected:
    // The texture is awakened without baked data, so it comes back holding the placeholder and one
    // upload is already recorded. A test that counts uploads has to reset the device first or
    // include that one.
    ProceduralTexture* MakeTexture(int format = ProceduralTexture::kFormatRaw)
    {
        ProceduralTexture* texture = Make<ProceduralTexture>(kProceduralTextureClassID);
        texture->SetName("Out");
        texture->SetFormat(format);
        texture->AwakeAfterLoad(kDefaultAwakeFromLoad);
        return texture;
    }
    // The name matters: the pixel read warnings quote it, and PixelReadsFailWithTheirWarnings
    // searches for "Procedural Bricks".
    ProceduralMaterial* MakeMaterial(uint32_t flags)
    {
        ProceduralMaterial* material = Make<ProceduralMaterial>(kProceduralMaterialClassID);
        material->SetName("Bricks");
        material->SetFlags(flags);
        return material;
    }
    // A generated output of width x height with every level of the chain.
    struct Output
    {
        // The buffer is sized for the whole chain in the given format, so 4x4 RGBA32 with one
        // level gives 4 * 4 * 4 = 64 bytes.
        Output(int width, int height, int format, int mipCount)
        {
            pixels.resize(size_t(CalculateImageMipMapSize(width, height, format, mipCount)));
            // The values run 1, 8, 15, 22 and so on, wrapping at 256. Because 7 is odd they repeat
            // after 256 bytes, so neighbouring bytes differ and a shifted copy does not compare
            // equal.
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = uint8_t(i * 7 + 1);
            // The record borrows the vector's memory. Resizing pixels can move that memory, so
            // record.pixels must be set again afterwards, and the Output has to outlive the upload
            // call. Width and height are narrowed to 16 bits and the mip count to 8.
            record = {pixels.data(), uint16_t(width), uint16_t(height), {0, 0}, uint8_t(mipCount), 0};
        }
        std::vector<uint8_t> pixels;
        ProceduralOutputRecord record;
    };
};

// With no baked data, loading still has to leave a usable texture: one that has a GPU texture and
// can be found by its ID.
TEST_F(ProceduralTextureTest, LoadedWithoutPixelsShowsTheOnePixelPlaceholder)
{
    ProceduralTexture* texture = MakeTexture();
    ASSERT_EQ(1u, device.uploads.size());
    const RecordingTextureDevice::Upload& upload = device.uploads[0];
    EXPECT_EQ(texture->GetTextureID(), upload.texture);
    EXPECT_EQ(1, upload.width);
    EXPECT_EQ(1, upload.height);
    EXPECT_EQ(1, upload.mipCount);
    EXPECT_EQ(kTexFormatARGB32, upload.format);
    // Flags of 2 accompany an upload that creates the texture.
    // SameOutputShapeUpdatesInPlaceAndAnotherRecreates shows 0 for an update in place.
    EXPECT_EQ(2u, upload.flags);
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), upload.data);
    EXPECT_EQ(ProceduralTexture::kUploadStatePlaceholder, texture->GetUploadState());
    EXPECT_NE(0, texture->GetUploadFlags() & ProceduralTexture::kUploadFlagHasGpuTexture);
    EXPECT_EQ(texture, FindTextureByID(texture->GetTextureID()));
    // Nothing generated yet: the uploaded size stays unknown.
    EXPECT_EQ(0, texture->GetDataWidth());
    EXPECT_EQ(60, texture->GetUploadedFormat());
}

// Baked data takes the place of the placeholder: the single upload is the baked chain itself.
TEST_F(ProceduralTextureTest, BakedDataIsUploadedWholeAndEmptied)
{
    // Made without MakeTexture, because the baked data has to be in place before AwakeAfterLoad
    // picks what to upload.
    ProceduralTexture* texture = Make<ProceduralTexture>(kProceduralTextureClassID);
    // Three levels of four-byte pixels: 8x4 is 128 bytes, 4x2 is 32 and 2x1 is 8, so 168 in total.
    const int size = CalculateImageMipMapSize(8, 4, kTexFormatRGBA32, 3);
    texture->SetBakedData(std::vector<uint8_t>(size_t(size), 9), {8, 4, 3, kTexFormatRGBA32});
    texture->AwakeAfterLoad(kDefaultAwakeFromLoad);

    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(8, device.uploads[0].width);
    EXPECT_EQ(4, device.uploads[0].height);
    EXPECT_EQ(3, device.uploads[0].mipCount);
    EXPECT_EQ(size, device.uploads[0].dataSize);
    EXPECT_EQ(2u, device.uploads[0].flags);
    EXPECT_EQ(ProceduralTexture::kUploadStateBaked, texture->GetUploadState());
    // The bytes are released after the upload but the parameters stay, so size and mip count can
    // still be asked for.
    EXPECT_TRUE(texture->GetBakedData().empty());
    EXPECT_EQ(8, texture->GetBakedParameters().width);
    EXPECT_EQ(8, texture->GetDataWidth());
    EXPECT_EQ(3, texture->CountMipmaps());
}

// The size is checked before uploading. One missing byte rejects the whole chain instead of
// uploading the levels that would fit.
TEST_F(ProceduralTextureTest, BakedDataShorterThanItsChainShowsThePlaceholder)
{
    ProceduralTexture* texture = Make<ProceduralTexture>(kProceduralTextureClassID);
    texture->SetName("Short");
    // 8x8, 4x4, 2x2 and 1x1 take 256 + 64 + 16 + 4 = 340 bytes, and the texture gets 339.
    const int size = CalculateImageMipMapSize(8, 8, kTexFormatRGBA32, 4);
    texture->SetBakedData(std::vector<uint8_t>(size_t(size - 1), 9), {8, 8, 4, kTexFormatRGBA32});
    LogCapture log;
    texture->AwakeAfterLoad(kDefaultAwakeFromLoad);

    EXPECT_NE(std::string::npos, LogCapture::Text().find("ProceduralTexture 'Short' has baked data that does not fit"));
    // A single 1x1 upload shows that the rejected bytes did not reach the device before the
    // fallback.
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(1, device.uploads[0].width);
    EXPECT_EQ(ProceduralTexture::kUploadStatePlaceholder, texture->GetUploadState());
}

// Three outputs in a row: one that replaces the placeholder, one of equal shape, and one that
// differs in width and mip count. The counts build on each other, so the order of the uploads
// matters.
TEST_F(ProceduralTextureTest, SameOutputShapeUpdatesInPlaceAndAnotherRecreates)
{
    ProceduralTexture* texture = MakeTexture();
    const TextureID id = texture->GetTextureID();
    // Drops the placeholder's own upload from the record, so the counts below start at zero. The
    // ID is taken beforehand to recognise its deletion.
    device.Reset();

    // Mip count 0 asks for the full chain.
    Output first(16, 8, kTexFormatRGBA32, 0);
    // The record asks for 0 levels while the buffer must hold the full chain. 16x8, 8x4, 4x2, 2x1
    // and 1x1 make 5 levels, or 512 + 128 + 32 + 8 + 4 = 684 bytes.
    first.record.mipCount = 0;
    first.pixels.resize(size_t(CalculateImageMipMapSize(16, 8, kTexFormatRGBA32, 5)));
    // The resize above may have moved the buffer, so the record is pointed at it again.
    first.record.pixels = first.pixels.data();
    texture->UploadProceduralOutput(first.record);
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ((std::vector<TextureID>{id}), device.deleted); // the placeholder goes
    EXPECT_EQ(2u, device.uploads[0].flags);
    EXPECT_EQ(5, device.uploads[0].mipCount);
    EXPECT_EQ(int(first.pixels.size()), device.uploads[0].dataSize);
    EXPECT_EQ(ProceduralTexture::kUploadStateGenerated, texture->GetUploadState());

    // The 5 levels given here equal what the 0 above was resolved to, so the shape counts as
    // unchanged.
    Output same(16, 8, kTexFormatRGBA32, 5);
    texture->UploadProceduralOutput(same.record);
    ASSERT_EQ(2u, device.uploads.size());
    EXPECT_EQ(0u, device.uploads[1].flags);
    // Still the one deletion from the first output: an update in place keeps the GPU texture.
    EXPECT_EQ(1u, device.deleted.size());

    // A new shape cannot reuse the existing texture, so the old one is deleted and another
    // created, which brings the deletions to two.
    Output larger(32, 8, kTexFormatRGBA32, 1);
    texture->UploadProceduralOutput(larger.record);
    ASSERT_EQ(3u, device.uploads.size());
    EXPECT_EQ(2u, device.uploads[2].flags);
    EXPECT_EQ(2u, device.deleted.size());
    EXPECT_EQ(32, texture->GetDataWidth());
    EXPECT_FALSE(texture->HasMipMap());
}

// A pixel copy needs both a readable owner and an output in RGBA32. The table also fixes how the
// stored format picks the texture format: 1 and 3 give RGBA32, 0 gives PVRTC_RGBA4 and 2 gives
// PVRTC_RGB4.
TEST_F(ProceduralTextureTest, ReadableMaterialKeepsACopyOnlyOfFourBytePixels)
{
    const struct
    {
        int format;
        int textureFormat;
        bool copied;
    } cases[] = {{1, kTexFormatRGBA32, true}, {3, kTexFormatRGBA32, true}, {0, kTexFormatPVRTC_RGBA4, false}, {2, kTexFormatPVRTC_RGB4, false}};
    ProceduralMaterial* material = MakeMaterial(ProceduralMaterial::kFlagReadable);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        ProceduralTexture* texture = MakeTexture(c.format);
        // The owner must be set before the upload, since the decision to keep a copy is made there
        // from the material's flag.
        texture->SetOwner(material);
        EXPECT_EQ(c.textureFormat, texture->GetTextureFormat());
        Output output(4, 4, c.textureFormat, 1);
        texture->UploadProceduralOutput(output.record);
        EXPECT_EQ(c.copied, !texture->GetBakedData().empty());
        if (c.copied)
        {
            // The copy lands in the baked data: the full 64 bytes of a 4x4 image, unchanged, with
            // the parameters filled in to match.
            EXPECT_EQ(std::vector<uint8_t>(output.pixels.begin(), output.pixels.begin() + 64), texture->GetBakedData());
            EXPECT_EQ(4, texture->GetBakedParameters().width);
        }
    }
}

// A readable owner and the raw format leave a copy behind at the upload, and ExtractImage reads
// from that copy.
TEST_F(ProceduralTextureTest, PixelReadsOfACopyConvertExactly)
{
    ProceduralMaterial* material = MakeMaterial(ProceduralMaterial::kFlagReadable);
    ProceduralTexture* texture = MakeTexture();
    texture->SetOwner(material);
    Output output(2, 2, kTexFormatRGBA32, 1);
    texture->UploadProceduralOutput(output.record);

    // With equal size and format the 2 * 2 * 4 = 16 bytes must arrive untouched.
    Image same(2, 2, kTexFormatRGBA32);
    EXPECT_TRUE(texture->ExtractImage(same, 0));
    EXPECT_EQ(0, memcmp(output.pixels.data(), same.GetImageData(), 16));
    // Another size goes through a temporary image and is resampled.
    Image larger(4, 4, kTexFormatRGBA32);
    EXPECT_TRUE(texture->ExtractImage(larger, 0));
    // Just the first byte is compared, as the pixels between the source samples depend on the
    // resampling.
    EXPECT_EQ(output.pixels[0], larger.GetImageData()[0]);
}

// The checks are reached one after another: a format that is not raw, an owner that is not
// readable, then a missing copy. Each row satisfies the conditions of the rows before it, so it
// stops at its own check.
TEST_F(ProceduralTextureTest, PixelReadsFailWithTheirWarnings)
{
    ProceduralMaterial* readable = MakeMaterial(ProceduralMaterial::kFlagReadable);
    ProceduralMaterial* closed = MakeMaterial(0);
    const struct
    {
        const char* name;
        ProceduralMaterial* owner;
        int format;
        int uploadFormat; // Format when the output is generated
        const char* warning;
    } cases[] = {
        {"not raw", readable, 0, 0, "Procedural Bricks should be set to RAW in order to use GetPixels32 on its texture outputs."},
        {"not readable", closed, 1, 1,
         "The isReadable property of Procedural Bricks should be set to true in order to use GetPixels32 on its texture outputs."},
        // Generated as a compressed output, so no copy was kept.
        {"no copy", readable, 1, 2, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The texture starts with the format used for generating, because the upload decides from
        // it whether a copy is kept.
        ProceduralTexture* texture = MakeTexture(c.uploadFormat);
        texture->SetOwner(c.owner);
        Output output(4, 4, texture->GetTextureFormat(), 1);
        texture->UploadProceduralOutput(output.record);
        // Changed after the upload so that the two formats can differ. In the "no copy" row the
        // output was generated with format 2 and the texture is then set to 1, so the format check
        // passes although there is no copy.
        texture->SetFormat(c.format);

        Image destination(4, 4, kTexFormatRGBA32);
        // A known fill whose first channel is 1 lets the last check see that a failed read leaves
        // the destination alone.
        destination.ClearImage(ColorRGBA32(1, 2, 3, 4), 3);
        LogCapture log;
        EXPECT_FALSE(texture->ExtractImage(destination, 0));
        const std::string text = LogCapture::Text();
        if (c.warning != nullptr)
            EXPECT_NE(std::string::npos, text.find(c.warning)) << text;
        EXPECT_NE(std::string::npos, text.find("Texture data not accessible.")) << text;
        // One log entry for the general message, plus one when a specific cause is reported.
        EXPECT_EQ(size_t(c.warning != nullptr ? 2 : 1), LogCapture::Levels().size());
        EXPECT_EQ(1, destination.GetImageData()[0]);
    }
}

// A material destroyed before its textures (a scene unload frees them in any order): the textures
// no longer reach it, and their own destruction notifies nothing.
TEST_F(ProceduralTextureTest, TextureOutlivingItsMaterialNoLongerReachesIt)
{
    ProceduralMaterial* material = MakeMaterial(0);
    ProceduralTexture* texture = MakeTexture();
    texture->SetOwner(material);
    EXPECT_EQ(material, texture->GetOwner());
    // The system exists while both objects are destroyed, so their destruction runs with it in
    // place, and it is taken down last.
    CreateProceduralSystem();
    DestroySingleObject(material);
    // The texture reports null instead of a stale pointer once its material is gone.
    EXPECT_EQ(nullptr, texture->GetOwner());
    DestroySingleObject(texture);
    DestroyProceduralSystem();
}

// The range limit applies to the value GetFormat returns, not to what is written, so an unknown
// format survives being saved again.
TEST_F(ProceduralTextureTest, StoredFormatAboveThreeReadsBackAsZero)
{
    ProceduralTexture* source = MakeTexture(7);
    // Written with 7 in the field, even though the getter on the next line already answers 0.
    const std::vector<uint8_t> bytes = WriteObject(*source);
    EXPECT_EQ(0, source->GetFormat());
    ProceduralTexture* target = Make<ProceduralTexture>(kProceduralTextureClassID);
    ReadObject<NativeStreamReader>(bytes, *target);
    EXPECT_EQ(0, target->GetFormat());
    // The stored value itself is kept as written.
    EXPECT_EQ(7, StoredLayout(ProceduralTestTree(*source), bytes).Int("Format"));
}

// The same object is read through the native, swapped and checked readers, and each result must
// write back to identical bytes. A field left out of one pass, or placed in another order, shows
// up as a difference.
TEST_F(ProceduralTextureTest, EveryPassKeepsTheStoredFields)
{
    ProceduralMaterial* owner = MakeMaterial(0);
    // Not awakened, because loading would upload the baked data and empty it before it could be
    // written.
    ProceduralTexture* source = Make<ProceduralTexture>(kProceduralTextureClassID);
    source->SetName("Normal");
    source->SetOwnerReference(owner->GetInstanceID());
    // Needs more than 32 bits and has eight different bytes, so a truncated or wrongly swapped
    // read changes it.
    source->SetSubstanceTextureUID(0x1122334455667788ull);
    source->SetType(3);
    source->SetAlphaSource(2);
    source->SetAlphaSourceUID(0x0000000100000002ull);
    source->SetFormat(2);
    source->SetUsageMode(2);
    source->SetStoredColorSpaceNoDirty(1);
    source->GetSettings().m_WrapMode = 1;
    source->SetBakedData({1, 2, 3, 4, 5}, {1, 1, 1, kTexFormatRGB24});
    const std::vector<uint8_t> bytes = WriteObject(*source);
    const TypeTree tree = ProceduralTestTree(*source);
    // The stored tree tells where each value begins and how wide it is, which is what turning the
    // bytes to big-endian needs. The assertion below makes sure that the swapped rows really get
    // different input.
    const std::vector<uint8_t> bigEndian = StoredLayout(tree, bytes, true).bytes;
    ASSERT_NE(bytes, bigEndian);

    // The lambdas capture by reference, so bytes, bigEndian and tree must stay alive through the
    // loop below. The checked rows also take the tree, and the swapped one of them has to pass
    // SwapEndian.
    const struct
    {
        const char* name;
        std::function<void(ProceduralTexture&)> read;
    } readers[] = {
        {"native", [&](ProceduralTexture& t) { ReadObject<NativeStreamReader>(bytes, t); }},
        {"swapped", [&](ProceduralTexture& t) { ReadObject<SwappedStreamReader>(bigEndian, t); }},
        {"checked", [&](ProceduralTexture& t) { CheckedReadProcedural(tree, bytes, 0, t); }},
        {"checked swapped", [&](ProceduralTexture& t) { CheckedReadProcedural(tree, bigEndian, TransferFlags::SwapEndian, t); }},
    };
    for (const auto& reader : readers)
    {
        SCOPED_TRACE(reader.name);
        LogCapture log;
        ProceduralTexture* target = Make<ProceduralTexture>(kProceduralTextureClassID);
        reader.read(*target);
        EXPECT_EQ("", LogCapture::Text());
        // Comparing the written bytes covers the stored fields without naming them one by one.
        EXPECT_EQ(bytes, WriteObject(*target));
        EXPECT_EQ(0x1122334455667788ull, target->GetSubstanceTextureUID());
        EXPECT_EQ(owner->GetInstanceID(), target->GetOwnerInstanceID());
    }

    // The remap pass must visit the owner reference and nothing else, as it is the one object
    // reference this texture stores.
    VisitRecordingFunctor functor;
    PPtrRemapper remapper(0, false);
    remapper.SetGenerateIDFunctor(&functor);
    source->TransferRemap(remapper);
    EXPECT_EQ((std::vector<InstanceID>{owner->GetInstanceID()}), functor.visited);
}

// The order in the list is the order in the stored data. Adding, removing, renaming or moving a
// field changes the layout and fails here.
TEST_F(ProceduralTextureTest, TypeTreeNamesTheStoredLayout)
{
    ProceduralTexture* texture = Make<ProceduralTexture>(kProceduralTextureClassID);
    const TypeTree tree = ProceduralTestTree(*texture);
    const std::vector<std::pair<const char*, const char*>> fields = {
        {"m_Name", "string"},
        {"m_SubstanceMaterial", "PPtr<ProceduralMaterial>"},
        {"m_SubstanceTextureUID", "UInt64"},
        {"Type", "int"},
        {"AlphaSource", "int"},
        {"m_AlphaSourceUID", "UInt64"},
        {"AlphaSourceIsGrayscale", "bool"},
        {"m_AlphaSourceIsInverted", "bool"},
        {"m_Mipmaps", "int"},
        {"Format", "int"},
        {"m_TextureSettings", "GLTextureSettings"},
        {"m_BakedData", "vector"},
        {"m_BakedParameters", "TextureParameters"},
        {"m_LightmapFormat", "int"},
        {"m_ColorSpace", "int"},
    };
    ExpectChildren(tree.Root(), fields);
    EXPECT_STREQ("ProceduralTexture", tree.Root().GetTypeName());
    EXPECT_STREQ("UInt8", tree.Root().FindChildByPath("m_BakedData.Array.data").GetTypeName());
    EXPECT_STREQ("SInt64", tree.Root().FindChildByPath("m_SubstanceMaterial.m_PathID").GetTypeName());
    ExpectChildren(tree.Root().FindChildByPath("m_BakedParameters"),
                   {{"width", "int"}, {"height", "int"}, {"mipLevels", "int"}, {"textureFormat", "int"}});
}

// Copies need a material with a texture property to rebind.
class ProceduralCopyTest : public ShaderAssetTest
{
};

// A copy does not show up in the material straight away. It remembers the texture ID it replaces,
// and its first generated output swaps it into the properties that held the source.
TEST_F(ProceduralCopyTest, CopyRebindsTheSourceEntriesAtItsFirstUpload)
{
    ASSERT_NE(nullptr, LoadErrorShader());
    // Two texture properties: _MainTex will hold the source, while _Other keeps its default and
    // shows that the rebind leaves unrelated entries alone.
    Shader* shader = MakeShader("Shader \"Test/Tex\" {\nProperties {\n  _MainTex (\"Base\", 2D) = \"white\" {}\n  _Other (\"Other\", 2D) = \"white\" {}\n}\n"
                                "SubShader {\n" +
                                ProgramPass() + "}\n}\n");
    auto* material = static_cast<ProceduralMaterial*>(Object::Produce(kProceduralMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    material->SetDefaults();
    material->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    material->SetShader(shader);
    auto* source = static_cast<ProceduralTexture*>(Object::Produce(kProceduralTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    source->SetName("Diffuse");
    source->SetFormat(1);
    source->SetType(5);
    source->SetSubstanceTextureUID(0x700000003ull);
    // Awakened before copying so that the source has a GPU texture, whose ID the copy records as
    // the one to replace.
    source->AwakeAfterLoad(kDefaultAwakeFromLoad);
    material->SetTexture(FastPropertyName("_MainTex"), source);

    ProceduralTexture* copy = ProceduralTexture::CreateCopy(*source, material);
    ASSERT_NE(nullptr, copy);
    // Handed to the fixture's list after the null check, ahead of what it already holds.
    objects.insert(objects.begin(), {material, source, copy});
    EXPECT_STREQ("Diffuse", copy->GetName());
    EXPECT_EQ(source->GetTextureID(), copy->GetReplacedTextureID());
    EXPECT_EQ(material, copy->GetOwner());
    EXPECT_EQ(material->GetInstanceID(), copy->GetOwnerInstanceID());
    EXPECT_EQ(0x700000003ull, copy->GetSubstanceTextureUID());
    EXPECT_EQ(5, copy->GetType());
    EXPECT_EQ(kTexFormatRGBA32, copy->GetTextureFormat());
    EXPECT_EQ(ProceduralTexture::kUploadStatePlaceholder, copy->GetUploadState());
    EXPECT_NE(0, copy->GetUploadFlags() & ProceduralTexture::kUploadFlagRebindProperties);
    // Until the copy has real pixels the material keeps showing the source, not the copy's
    // placeholder.
    EXPECT_EQ(source, material->GetTexture(FastPropertyName("_MainTex")));

    std::vector<uint8_t> pixels(16, 200);
    // A 2x2 output with one level of four-byte pixels, which is the 16 bytes allocated above.
    copy->UploadProceduralOutput({pixels.data(), 2, 2, {0, 0}, 1, 0});
    EXPECT_EQ(copy, material->GetTexture(FastPropertyName("_MainTex")));
    EXPECT_NE(copy, material->GetTexture(FastPropertyName("_Other")));
    // The request to rebind is used up by this upload.
    EXPECT_EQ(0, copy->GetUploadFlags() & ProceduralTexture::kUploadFlagRebindProperties);
}
} // namespace
