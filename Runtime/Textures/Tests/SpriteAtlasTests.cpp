/*
 * Packs small textures of known content into an atlas and checks its size, format, pixels and the
 * rectangle reported for each input. The fixture makes solid or byte-patterned textures; a test
 * hands them to PackTextures, turns the returned fractions back into pixel or block positions and
 * looks there for the source content. Support flags and the size limit come from the shared
 * graphics caps, and uploads are read from the recording device, which is reset just before the
 * call that is measured. The last test works on the tree of free places directly, where each
 * insertion depends on the ones before it.
 */
#include <gtest/gtest.h>

#include "Runtime/Textures/Sprites/TextureAtlas.h"
#include "Runtime/Textures/Tests/SpriteTestSupport.h"

namespace
{
// Packing reports no negative values, so this tells a rectangle that was never written from one
// written as empty, which is all zeros.
const Rectf kUntouched(-1.0f, -1.0f, -1.0f, -1.0f);

class AtlasTest : public SpriteTest
{
protected:
    Texture2D* Solid(int width, int height, ColorRGBA32 color, int format = kTexFormatRGBA32, bool mipMaps = false)
    {
        Texture2D* texture = Make<Texture2D>(kTexture2DClassID);
        EXPECT_TRUE(texture->InitTexture(width, height, format, mipMaps ? kTexInitMipMaps : 0, 1));
        // The sides are widened before they are multiplied, so the pixel count is not limited to
        // int.
        std::vector<ColorRGBA32> pixels(size_t(width) * size_t(height), color);
        texture->SetPixels32(0, pixels.data(), int64_t(pixels.size()));
        return texture;
    }

    // A block-compressed texture whose blocks hold the byte seed, seed + 1, ...
    Texture2D* Blocks(int width, int height, int format, uint8_t seed)
    {
        Texture2D* texture = Make<Texture2D>(kTexture2DClassID);
        EXPECT_TRUE(texture->InitTexture(width, height, format, 0, 1));
        SharedTextureData* data = texture->GetTextureData();
        // The byte wraps after 255. Neighbouring blocks get different bytes, so a block copied
        // from the wrong place shows up in a comparison.
        for (size_t i = 0; i < data->GetDataSize(); ++i)
            data->GetData()[i] = uint8_t(seed + i);
        return texture;
    }

    // Reads the whole first level on each call and picks one pixel, which is slow but works for
    // the small atlases here. The position must lie inside the atlas, since the index is not
    // checked.
    ColorRGBA32 PixelAt(Texture2D* atlas, int x, int y)
    {
        std::vector<ColorRGBA32> pixels(size_t(atlas->GetDataWidth()) * size_t(atlas->GetDataHeight()));
        EXPECT_TRUE(atlas->GetPixels32(0, pixels.data(), int64_t(pixels.size())));
        return pixels[size_t(y * atlas->GetDataWidth() + x)];
    }
};

bool SameColor(ColorRGBA32 a, ColorRGBA32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
} // namespace

TEST_F(AtlasTest, TwoSquaresShareOneAtlasSideBySide)
{
    const ColorRGBA32 red(255, 0, 0, 255), green(0, 255, 0, 255);
    Texture2D* textures[] = {Solid(64, 64, red), Solid(64, 64, green)};
    Texture2D* atlas = Make<Texture2D>(kTexture2DClassID);
    Rectf rects[2];
    // The last two flags ask for a rebuild with upload and for giving up readability; both are off
    // here so that the pixels can be read back.
    ASSERT_TRUE(atlas->PackTextures(2048, 2, textures, rects, 0, false, false));
    EXPECT_EQ(128, atlas->GetDataWidth());
    EXPECT_EQ(64, atlas->GetDataHeight());
    EXPECT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
    for (int i = 0; i < 2; ++i)
    {
        // 64 / 128 is exact in floating point, so plain equality is enough.
        EXPECT_EQ(0.5f, rects[i].width) << i;
        EXPECT_EQ(1.0f, rects[i].height) << i;
        EXPECT_EQ(0.0f, rects[i].y) << i;
    }
    // Two equal squares may be placed in either order. The test only requires different places and
    // then samples 10 or 100, which lie well inside the left half (0 to 63) and the right half (64
    // to 127).
    EXPECT_NE(rects[0].x, rects[1].x);
    const int redX = rects[0].x == 0.0f ? 10 : 100;
    const int greenX = rects[0].x == 0.0f ? 100 : 10;
    EXPECT_TRUE(SameColor(red, PixelAt(atlas, redX, 30)));
    EXPECT_TRUE(SameColor(green, PixelAt(atlas, greenX, 30)));
}

TEST_F(AtlasTest, ATextureGivenThreeTimesPacksOnceAndNullsGetEmptyRectangles)
{
    Texture2D* coin = Solid(32, 32, ColorRGBA32(1, 2, 3, 4));
    Texture2D* textures[] = {coin, nullptr, coin, coin};
    Rectf rects[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    Texture2D* atlas = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(atlas->PackTextures(2048, 4, textures, rects, 0, false, false));
    // An atlas no larger than one coin proves that the repeated pointer was placed once; three
    // separate 32 x 32 places would need more room.
    EXPECT_EQ(32, atlas->GetDataWidth());
    EXPECT_EQ(32, atlas->GetDataHeight());
    EXPECT_EQ(Rectf(0.0f, 0.0f, 1.0f, 1.0f), rects[0]);
    // The repeats must report the very place of the first one, not just a place of the same size.
    EXPECT_EQ(rects[0], rects[2]);
    EXPECT_EQ(rects[0], rects[3]);
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), rects[1]);

    // Nothing but nulls packs nothing and still rebuilds and uploads when asked.
    Texture2D* nulls[] = {nullptr, nullptr};
    Rectf nullRects[2] = {kUntouched, kUntouched};
    Texture2D* empty = Make<Texture2D>(kTexture2DClassID);
    device.Reset();
    // Having nothing to place counts as success, unlike textures that do not fit.
    EXPECT_TRUE(empty->PackTextures(2048, 2, nulls, nullRects, 0, true, false));
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), nullRects[0]);
    EXPECT_EQ(Rectf(0.0f, 0.0f, 0.0f, 0.0f), nullRects[1]);
}

TEST_F(AtlasTest, OversizedTexturesHalveEachSideToTheMaximum)
{
    // Maximum 8: 10 halves once to 5; 4000 halves down to 7.
    Texture2D* textures[] = {Solid(10, 4000, ColorRGBA32(9, 9, 9, 255))};
    Rectf rects[1];
    Texture2D* atlas = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(atlas->PackTextures(8, 1, textures, rects, 0, false, false));
    EXPECT_EQ(8, atlas->GetDataWidth());
    EXPECT_EQ(8, atlas->GetDataHeight());
    // Each side is halved on its own, so the proportions are not kept. 4000 goes 2000, 1000, 500,
    // 250, 125, 62, 31, 15, 7 with halves dropped, and the 5 x 7 result sits in an 8 x 8 atlas.
    EXPECT_EQ(Rectf(0.0f, 0.0f, 5.0f / 8.0f, 7.0f / 8.0f), rects[0]);
    EXPECT_TRUE(SameColor(ColorRGBA32(9, 9, 9, 255), PixelAt(atlas, 2, 3)));

    // The device's maximum caps the one asked for.
    GetGraphicsCaps().maxTextureSize = 16;
    Texture2D* wide[] = {Solid(64, 8, ColorRGBA32(1, 1, 1, 255))};
    ASSERT_TRUE(atlas->PackTextures(2048, 1, wide, rects, 0, false, false));
    // 64 is halved twice to reach the device's 16, although the call allowed 2048.
    EXPECT_EQ(16, atlas->GetDataWidth());
}

TEST_F(AtlasTest, GrowthNeverPassesAMaximumThatIsNotAPowerOfTwo)
{
    // Starts at 64 x 64; the 10 x 10 does not fit beside the 60 x 60, and doubling the height would
    // give 128.
    Texture2D* textures[] = {Solid(60, 60, ColorRGBA32(1, 1, 1, 255)), Solid(10, 10, ColorRGBA32(2, 2, 2, 255))};
    Rectf rects[2];
    Texture2D* atlas = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(atlas->PackTextures(100, 2, textures, rects, 0, false, false));
    EXPECT_EQ(64, atlas->GetDataWidth());
    // The doubled height of 128 is cut to 100, and that is enough: 60 + 10 rows need 70.
    EXPECT_EQ(100, atlas->GetDataHeight());
    for (const Rectf& rect : rects)
    {
        // The fractions have to be taken of the final height of 100. Taken of some other height, a
        // rectangle could reach past the edge of the atlas.
        EXPECT_LE(rect.x + rect.width, 1.0f);
        EXPECT_LE(rect.y + rect.height, 1.0f);
    }
}

TEST_F(AtlasTest, PackingThatNeverFitsFailsAndLeavesTheRectangles)
{
    // Sixteen 4 x 4 textures cannot shrink and an 8 x 8 atlas holds four.
    std::vector<Texture2D*> textures;
    // Every call makes a new texture, so these are sixteen separate places and not repeats of one.
    for (int i = 0; i < 16; ++i)
        textures.push_back(Solid(4, 4, ColorRGBA32(uint8_t(i), 0, 0, 255)));
    std::vector<Rectf> rects(16, kUntouched);
    Texture2D* atlas = Make<Texture2D>(kTexture2DClassID);
    EXPECT_FALSE(atlas->PackTextures(8, 16, textures.data(), rects.data(), 0, false, false));
    for (const Rectf& rect : rects)
        EXPECT_EQ(kUntouched, rect);
    // The atlas had no pixels before the call, and a failure must not give it any.
    EXPECT_EQ(nullptr, atlas->GetTextureData());
}

TEST_F(AtlasTest, DXT1WithDXT5PacksAsDXT5WithOpaqueAlphaHalves)
{
    // 32 bytes from 0x10 and 64 bytes from 0x80 do not overlap, so a block taken from the wrong
    // texture cannot match by chance.
    Texture2D* dxt1 = Blocks(8, 8, kTexFormatDXT1, 0x10);
    Texture2D* dxt5 = Blocks(8, 8, kTexFormatDXT5, 0x80);
    Texture2D* textures[] = {dxt1, dxt5};
    Rectf rects[2];
    Texture2D* atlas = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(atlas->PackTextures(2048, 2, textures, rects, 0, false, false));
    ASSERT_EQ(kTexFormatDXT5, atlas->GetTextureFormat());
    const int width = atlas->GetDataWidth();
    const uint8_t* data = atlas->GetTextureData()->GetData();
    const int rowBlocks = width / 4;
    // Each source block lands at its block position with an opaque alpha half in front (DXT1) or
    // unchanged (DXT5).
    for (int t = 0; t < 2; ++t)
    {
        // The fraction times the atlas side is a position in pixels; dividing by 4 makes it a
        // block column.
        const int blockX = int(rects[t].x * float(width)) / 4;
        const int blockY = int(rects[t].y * float(atlas->GetDataHeight())) / 4;
        const uint8_t* source = textures[t]->GetTextureData()->GetData();
        for (int by = 0; by < 2; ++by)
        {
            for (int bx = 0; bx < 2; ++bx)
            {
                // DXT5 blocks are 16 bytes and stored row by row. In an atlas 16 pixels wide there
                // are 4 blocks a row, so block column 3 of block row 1 is block 7, at byte 112.
                const uint8_t* block = data + ((blockY + by) * rowBlocks + blockX + bx) * 16;
                if (t == 0)
                {
                    // Both alpha end points are 255 and every index is 7, which stands for 255
                    // when the first end point is not above the second, so all sixteen pixels are
                    // opaque.
                    for (int k = 0; k < 8; ++k)
                        EXPECT_EQ(0xFF, block[k]) << "alpha half " << bx << "," << by;
                    // The colour half is the DXT1 block unchanged. The source has two blocks a
                    // row, 8 bytes apart.
                    EXPECT_EQ(0, memcmp(block + 8, source + (by * 2 + bx) * 8, 8)) << bx << "," << by;
                }
                else
                {
                    EXPECT_EQ(0, memcmp(block, source + (by * 2 + bx) * 16, 16)) << bx << "," << by;
                }
            }
        }
    }
}

TEST_F(AtlasTest, DXTPackedIntoAnUncompressedAtlasKeepsItsPixels)
{
    // Every block solid red (end points red and blue, all indices 0), beside an uncompressed
    // texture, so the atlas is uncompressed and the blocks are decoded into it.
    Texture2D* dxt1 = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(dxt1->InitTexture(8, 8, kTexFormatDXT1, 0, 1));
    SharedTextureData* data = dxt1->GetTextureData();
    // The end points are little-endian: 00 F8 is 0xF800, red, and 1F 00 is 0x001F, blue. Index 0
    // picks the first one, so any blue in the result would mean that end points or indices were
    // misread.
    const uint8_t red[8] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    for (size_t offset = 0; offset + 8 <= data->GetDataSize(); offset += 8)
        memcpy(data->GetData() + offset, red, 8);
    Texture2D* textures[] = {dxt1, Solid(8, 8, ColorRGBA32(0, 255, 0, 255))};
    Rectf rects[2];
    Texture2D* atlas = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(atlas->PackTextures(2048, 2, textures, rects, 0, false, false));
    ASSERT_EQ(kTexFormatARGB32, atlas->GetTextureFormat());
    // Four pixels in from the corner is the middle of the 8 x 8 place, away from its edges.
    const int x = int(rects[0].x * float(atlas->GetDataWidth())) + 4;
    const int y = int(rects[0].y * float(atlas->GetDataHeight())) + 4;
    EXPECT_TRUE(SameColor(ColorRGBA32(255, 0, 0, 255), PixelAt(atlas, x, y)));
    const int greenX = int(rects[1].x * float(atlas->GetDataWidth())) + 4;
    const int greenY = int(rects[1].y * float(atlas->GetDataHeight())) + 4;
    EXPECT_TRUE(SameColor(ColorRGBA32(0, 255, 0, 255), PixelAt(atlas, greenX, greenY)));
}

TEST_F(AtlasTest, FormatsFollowTheInputs)
{
    // The third row expects this format, so its support is declared here and does not depend on
    // what the test device reports.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatARGB4444] = true;
    struct Row
    {
        const char* name;
        int firstFormat;
        bool firstMips;
        int secondFormat;
        bool secondMips;
        int expectedFormat;
        bool expectedMips;
    };
    // A block format survives only if the inputs also agree on mip maps; one input with mip maps
    // is enough to give the atlas some. Two different 16-bit formats meet in ARGB4444, and a
    // 32-bit input raises the result to ARGB32.
    const Row rows[] = {
        {"DXT1 only", kTexFormatDXT1, false, kTexFormatDXT1, false, kTexFormatDXT1, false},
        {"mixed mip maps", kTexFormatDXT1, true, kTexFormatDXT1, false, kTexFormatARGB32, true},
        {"16-bit", kTexFormatARGB4444, false, kTexFormatRGBA4444, false, kTexFormatARGB4444, false},
        {"16-bit and 32-bit", kTexFormatARGB4444, false, kTexFormatRGBA32, false, kTexFormatARGB32, false},
        {"mip maps on both", kTexFormatRGBA32, true, kTexFormatRGBA32, true, kTexFormatARGB32, true},
    };
    for (const Row& row : rows)
    {
        Texture2D* first = Make<Texture2D>(kTexture2DClassID);
        ASSERT_TRUE(first->InitTexture(16, 16, row.firstFormat, row.firstMips ? kTexInitMipMaps : 0, 1));
        Texture2D* second = Make<Texture2D>(kTexture2DClassID);
        ASSERT_TRUE(second->InitTexture(16, 16, row.secondFormat, row.secondMips ? kTexInitMipMaps : 0, 1));
        Texture2D* textures[] = {first, second};
        Rectf rects[2];
        Texture2D* atlas = Make<Texture2D>(kTexture2DClassID);
        ASSERT_TRUE(atlas->PackTextures(2048, 2, textures, rects, 0, false, false)) << row.name;
        EXPECT_EQ(row.expectedFormat, atlas->GetTextureFormat()) << row.name;
        EXPECT_EQ(row.expectedMips, atlas->HasMipMap()) << row.name;
    }
}

TEST_F(AtlasTest, RebuildAndUploadCanDropReadabilityKeepingTheDeviceCopy)
{
    Texture2D* textures[] = {Solid(16, 16, ColorRGBA32(5, 6, 7, 255), kTexFormatRGBA32, true)};
    Rectf rects[1];
    Texture2D* atlas = Make<Texture2D>(kTexture2DClassID);
    device.Reset();
    ASSERT_TRUE(atlas->PackTextures(2048, 1, textures, rects, 0, true, true));
    // Checked with an assertion that stops the test, because back() on an empty list is undefined.
    // After the reset, the last upload belongs to this packing.
    ASSERT_FALSE(device.uploads.empty());
    EXPECT_EQ(atlas->GetTextureID(), device.uploads.back().texture);
    // 16, 8, 4, 2 and 1: the whole chain is uploaded.
    EXPECT_EQ(5, device.uploads.back().mipCount);
    EXPECT_FALSE(atlas->GetIsReadable());
    EXPECT_TRUE(atlas->IsKeptOnDevice());
    EXPECT_TRUE(atlas->IsUploaded());
}

TEST(AtlasNode, LeavesAreTakenWholeWithinTwicePaddingAndSplitOtherwise)
{
    AtlasNode leaf;
    leaf.width = 32.0f;
    leaf.height = 32.0f;
    // The 2 units left over on each side are within twice the padding of 2, so the leaf itself is
    // returned and gets no children.
    EXPECT_EQ(&leaf, leaf.Insert(false, 30.0f, 30.0f, 2.0f));
    EXPECT_EQ(nullptr, leaf.left);
    EXPECT_EQ(nullptr, leaf.Insert(false, 1.0f, 1.0f, 0.0f)) << "a used leaf";

    AtlasNode root;
    root.width = 128.0f;
    root.height = 64.0f;
    // With no padding the 64 spare units of width are too many to ignore, so the root is split and
    // the place returned is a node below it. The second square then takes the remaining half
    // exactly, and even 1 x 1 is refused afterwards.
    AtlasNode* first = root.Insert(false, 64.0f, 64.0f, 0.0f);
    AtlasNode* second = root.Insert(false, 64.0f, 64.0f, 0.0f);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(0.0f, first->x);
    EXPECT_EQ(64.0f, second->x);
    EXPECT_EQ(nullptr, root.Insert(false, 1.0f, 1.0f, 0.0f));

    // Whole blocks: the next place starts at a multiple of 4.
    AtlasNode blocks;
    blocks.width = 64.0f;
    blocks.height = 16.0f;
    // The first argument asks for whole blocks: 10 is rounded up to 12, which is why the next
    // place starts there and not at 10.
    ASSERT_NE(nullptr, blocks.Insert(true, 10.0f, 10.0f, 0.0f));
    AtlasNode* next = blocks.Insert(true, 8.0f, 8.0f, 0.0f);
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(12.0f, next->x);
}
