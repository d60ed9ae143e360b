/*
 * Checks sprites end to end: default values, stored bytes and type tree, older vertex data,
 * vertices kept in a resource image, UV and bounds arithmetic, and what destruction does to fences
 * and renderers. Several cases fill a StoredSprite, which LoadSprite writes to bytes, reads into a
 * new Sprite and awakes, so awake has already run when the checks begin. Two cases drive a reader
 * by hand, because their input has a layout that StoredSprite doesn't produce. UVs are derived
 * state: awake computes them once a texture is present, and uvDirty tells whether that work is
 * still owed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/Serialization/ResourceImage.h"
#include "Runtime/Textures/Tests/SpriteTestSupport.h"

namespace
{
// A one-triangle sprite whose numbers agree with each other, so that tests can predict its UVs.
// The texture may be a null reference, which leaves the UVs uncomputed after loading.
StoredSprite Triangle(const PPtr<Texture2D>& texture)
{
    StoredSprite stored;
    stored.rect = Rectf(8.0f, 4.0f, 16.0f, 8.0f);
    stored.texture = texture;
    stored.positions = {Vector3f(-0.08f, -0.04f, 0.0f), Vector3f(0.08f, -0.04f, 0.0f), Vector3f(0.0f, 0.04f, 0.0f)};
    stored.indices = {0, 2, 1};
    stored.textureRect = Rectf(8.0f, 4.0f, 16.0f, 8.0f);
    // The order is x scale, x offset, y scale, y offset. Position x of -0.08 to 0.08 becomes -8 +
    // 16 = 8 to 8 + 16 = 24, and y of -0.04 to 0.04 becomes 4 to 12, which are the edges of
    // textureRect in pixels.
    stored.uvTransform = Vector4f(100.0f, 16.0f, 100.0f, 8.0f);
    return stored;
}

// A device that records the fences it is asked to wait on.
class FenceDevice : public RecordingTextureDevice
{
public:
    void WaitOnCPUFence(uint32_t fence) override { waited.push_back(fence); }
    std::vector<uint32_t> waited;
};

// Stands in for a renderer. The list hands back an untyped pointer, so Notify must be registered
// together with a RendererSpy and nothing else.
struct RendererSpy
{
    std::vector<int> kinds;
    static void Notify(void* renderer, int kind) { static_cast<RendererSpy*>(renderer)->kinds.push_back(kind); }
};
} // namespace

TEST_F(SpriteTest, AFreshSpriteHasTheDefaults)
{
    Sprite* sprite = Make<Sprite>(kSpriteClassID);
    EXPECT_STREQ("Sprite", sprite->GetClassName());
    EXPECT_EQ(100.0f, sprite->GetPixelsToUnits());
    const SpriteRenderData& rd = sprite->GetRenderData();
    EXPECT_EQ(Vector4f(1.0f, 0.0f, 1.0f, 0.0f), rd.uvTransform);
    EXPECT_TRUE(rd.vertices.empty());
    EXPECT_TRUE(rd.indices.empty());
    // The flag starts set, so the first awake that finds a texture computes the UVs.
    EXPECT_TRUE(rd.uvDirty);
    EXPECT_FALSE(rd.IsDrawable());
    const AABB bounds = sprite->CalculateBounds(0.0f, 0.0f);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), bounds.m_Center);
    // The rectangle is empty, yet the box keeps a half depth of 0.1 in z.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.1f), bounds.m_Extent);
    EXPECT_EQ(Vector4f(0.0f, 0.0f, 1.0f, 1.0f), sprite->GetOuterUV());
    EXPECT_EQ(Vector4f(0.0f, 0.0f, 1.0f, 1.0f), sprite->GetInnerUV());
}

TEST_F(SpriteTest, UVsComeFromTheGPUSizeAndWaitForAMissingTexture)
{
    // Without non-power-of-two support a 48 x 20 texture lives on the GPU as 64 x 32.
    GetGraphicsCaps().npotSupport = 0;
    Texture2D* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->InitTexture(48, 20, kTexFormatRGBA32, 0, 1));
    // The expected UVs below divide by these sizes, so they are asserted first: 48 rounds up to 64
    // and 20 to 32.
    ASSERT_EQ(64, texture->GetGLWidth());
    ASSERT_EQ(32, texture->GetGLHeight());

    Sprite* sprite = LoadSprite(Triangle(PPtr<Texture2D>()));
    EXPECT_TRUE(sprite->GetRenderData().uvDirty) << "no texture: nothing computed";

    // Assigning the texture alone computes nothing; the second awake does, because the flag is
    // still set.
    sprite->GetRenderData().texture = texture;
    sprite->AwakeAfterLoad(kDefaultAwakeFromLoad);
    const SpriteRenderData& rd = sprite->GetRenderData();
    EXPECT_FALSE(rd.uvDirty);
    ASSERT_EQ(3u, rd.vertices.size());
    for (const SpriteVertex& v : rd.vertices)
    {
        // The divisor is the GPU size, not the 48 x 20 the texture was made with. For x = -0.08
        // that gives 8 / 64 = 0.125, where dividing by 48 would give about 0.167.
        EXPECT_FLOAT_EQ((v.pos.x * 100.0f + 16.0f) / 64.0f, v.uv.x);
        EXPECT_FLOAT_EQ((v.pos.y * 100.0f + 8.0f) / 32.0f, v.uv.y);
    }
    // The order is left, bottom, right, top. The rectangle starts at (8, 4) and is 16 x 8, so its
    // far edges are 24 and 12.
    EXPECT_EQ(Vector4f(8.0f / 64.0f, 4.0f / 32.0f, 24.0f / 64.0f, 12.0f / 32.0f), sprite->GetOuterUV());

    // A texture limit change flags every sprite; the next awake recomputes.
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_TRUE(sprite->GetRenderData().uvDirty);
    sprite->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_FALSE(sprite->GetRenderData().uvDirty);
}

// Gives the fields values that differ from their defaults, then compares the bytes the sprite
// writes with the bytes it was read from. A field that is skipped, reordered or changed by
// reading, awaking or writing makes the two differ.
TEST_F(SpriteTest, TheWritePassStoresTheFileLayoutWithPaddedIndices)
{
    Texture2D* texture = Make<Texture2D>(kTexture2DClassID);
    StoredSprite stored = Triangle(texture);
    stored.name = "coin";
    stored.offset = Vector2f(1.0f, -2.0f);
    stored.border = Vector4f(1.0f, 2.0f, 3.0f, 4.0f);
    stored.pixelsToUnits = 32.0f;
    stored.extrude = 3;
    stored.textureRectOffset = Vector2f(0.5f, 0.25f);
    stored.settingsRaw = 0x47;
    const std::vector<uint8_t> bytes = WriteFields(stored);
    Sprite* sprite = LoadSprite(stored);
    EXPECT_STREQ("coin", sprite->GetName());
    EXPECT_EQ(stored.rect, sprite->GetRect());
    EXPECT_EQ(stored.border, sprite->GetBorder());
    EXPECT_EQ(3u, sprite->GetExtrude());
    EXPECT_EQ(0x47u, sprite->GetRenderData().settingsRaw);
    EXPECT_EQ(texture->GetInstanceID(), sprite->GetRenderData().texture.GetInstanceID());
    EXPECT_TRUE(sprite->GetRenderData().IsDrawable());
    // Three indices take 6 bytes and 2 of padding; the whole object is what the stored layout says.
    EXPECT_EQ(bytes, WriteObject(*sprite));
    // Holds because the layout ends with an alignment step.
    EXPECT_EQ(0u, bytes.size() % 4);
}

// Builds the sprite's type tree and looks nodes up by path, so renaming a stored field or changing
// its type name, version or listed flags fails here.
TEST_F(SpriteTest, TheTypeTreeNamesTheStoredFields)
{
    Sprite* sprite = Make<Sprite>(kSpriteClassID);
    TypeTree tree;
    {
        // The builder fills the tree through its own scope, which ends before the tree is
        // searched.
        TypeTreeBuilder builder(0, tree, sprite, sizeof(Sprite));
        builder.BeginTransfer("Base", "Sprite", sprite, 0);
        sprite->TransferTypeTree(builder);
        builder.EndTransfer();
    }
    const TypeTreeIterator root = tree.Root();
    struct Row
    {
        const char* path;
        const char* type;
        int version;
        // Bits that must be present on the node; zero demands nothing.
        uint32_t setFlags;
        // Bits that must be absent. m_Rect uses this to show that it lacks the flag its neighbours
        // m_Offset and m_Border carry.
        uint32_t clearFlags;
    };
    const Row rows[] = {
        {"m_Rect", "Rectf", 2, 0, kVectorValueMetaFlag},
        {"m_Offset", "Vector2f", 1, kVectorValueMetaFlag, 0},
        {"m_Border", "Vector4f", 1, kVectorValueMetaFlag, 0},
        {"m_PixelsToUnits", "float", 1, 0, 0},
        {"m_Extrude", "unsigned int", 1, 0, 0},
        {"m_RD", "SpriteRenderData", 1, TransferMetaFlags::AlignAfter, 0},
        {"m_RD.texture", "PPtr<Texture2D>", 1, 0, 0},
        {"m_RD.vertices.Array.data", "SpriteVertex", 2, 0, 0},
        {"m_RD.vertices.Array.data.pos", "Vector3f", 1, kVectorValueMetaFlag, 0},
        {"m_RD.indices", "vector", 1, TransferMetaFlags::AlignAfter, 0},
        {"m_RD.indices.Array.data", "UInt16", 1, 0, 0},
        {"m_RD.textureRect", "Rectf", 2, 0, 0},
        {"m_RD.textureRectOffset", "Vector2f", 1, 0, 0},
        {"m_RD.settingsRaw", "unsigned int", 1, 0, 0},
        {"m_RD.uvTransform", "Vector4f", 1, kVectorValueMetaFlag, 0},
    };
    for (const Row& row : rows)
    {
        const TypeTreeIterator node = root.FindChildByPath(row.path);
        // Stops the test here, since the checks below dereference the node.
        ASSERT_FALSE(node.IsNull()) << row.path;
        EXPECT_STREQ(row.type, node.GetTypeName()) << row.path;
        EXPECT_EQ(row.version, node.GetNode()->m_Version) << row.path;
        EXPECT_EQ(row.setFlags, node.GetNode()->m_MetaFlag & row.setFlags) << row.path;
        EXPECT_EQ(0u, node.GetNode()->m_MetaFlag & row.clearFlags) << row.path;
    }
    // UVs are recomputed on awake, so the current vertex version stores only the position, and the
    // dirty flag is runtime state that isn't stored either.
    EXPECT_TRUE(root.FindChildByPath("m_RD.vertices.Array.data.uv").IsNull());
    EXPECT_TRUE(root.FindChildByPath("m_RD.uvDirty").IsNull());
}

namespace
{
// Version 1 of the vertex, which stored its texture coordinate too.
struct StoredVertexV1
{
    Vector3f pos;
    Vector2f uv;
    // The type name matches the current vertex, so the version number is what tells the two
    // layouts apart.
    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(pos, "pos");
        transfer.Transfer(uv, "uv");
    }
};

// Has only the fields this case needs. Those left out, such as uvTransform, are absent from the
// tree and so keep the sprite's defaults.
struct StoredRenderDataV1
{
    PPtr<Texture2D> texture;
    std::vector<StoredVertexV1> vertices;
    std::vector<uint16_t> indices;
    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        // Three 16-bit indices take 6 bytes, so 2 bytes of padding follow. The second alignment in
        // StoredSpriteV1 then adds nothing.
        transfer.Align();
    }
};

struct StoredSpriteV1
{
    std::string name = "old";
    StoredRenderDataV1 rd;
    static const char* GetTypeString() { return "Sprite"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(rd, "m_RD");
        transfer.Align();
    }
};
} // namespace

// The checked reader matches data against a type tree that describes the old layout. Stored UVs
// survive the read itself, and the next awake replaces them.
TEST_F(SpriteTest, VersionOneVerticesAreReadWithTheirUVsUntilTheNextAwake)
{
    Texture2D* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->InitTexture(32, 32, kTexFormatRGBA32, 0, 1));
    StoredSpriteV1 stored;
    stored.rd.vertices = {{Vector3f(0.1f, 0.2f, 0.0f), Vector2f(0.25f, 0.75f)}, {Vector3f(0.3f, 0.0f, 0.0f), Vector2f(0.5f, 0.125f)}, {Vector3f(0.0f, 0.0f, 0.0f), Vector2f(1.0f, 1.0f)}};
    stored.rd.indices = {0, 1, 2};

    TypeTree tree;
    {
        // The tree comes from the same struct that writes the bytes, so it describes them exactly.
        TypeTreeBuilder builder(0, tree, &stored, sizeof(stored));
        builder.BeginTransfer("Base", "Sprite", &stored, 0);
        stored.Transfer(builder);
        builder.EndTransfer();
    }
    const std::vector<uint8_t> written = WriteFields(stored);
    std::vector<uint8_t> bytes(written);
    // Leaves 16 zero bytes after the data. The reader is still given the written size as its end,
    // so the slack doesn't count as content.
    bytes.resize(written.size() + 16, 0);
    uint8_t* blocks[] = {bytes.data()};
    MemoryCacherReadBlocks cacher(blocks, written.size(), bytes.size());
    CheckedReader reader(tree.Root(), 0, written.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, written.size());

    Sprite* sprite = Make<Sprite>(kSpriteClassID);
    reader.BeginTransfer("Base", "Sprite", nullptr, true);
    sprite->TransferChecked(reader);
    reader.EndTransfer();
    // This reference stays bound to the sprite's own data, so the last check sees the values awake
    // computes without fetching them again.
    const SpriteRenderData& rd = sprite->GetRenderData();
    ASSERT_EQ(3u, rd.vertices.size());
    EXPECT_EQ(Vector3f(0.1f, 0.2f, 0.0f), rd.vertices[0].pos);
    EXPECT_EQ(Vector2f(0.25f, 0.75f), rd.vertices[0].uv);
    EXPECT_EQ(Vector2f(0.5f, 0.125f), rd.vertices[1].uv);
    EXPECT_EQ(3u, rd.indices.size());

    sprite->GetRenderData().texture = texture;
    sprite->AwakeAfterLoad(kDefaultAwakeFromLoad);
    // The default transform has scale 1 and offset 0, so x is 0.1 * 1 + 0, divided by the width of
    // 32, and no longer the stored 0.25.
    EXPECT_FLOAT_EQ(0.1f / 32.0f, rd.vertices[0].uv.x) << "recomputed with the identity transform";
}

// The triangle has three vertices, so 2 is the highest valid index, and the index count must be a
// multiple of three. Bad indices are reported and stop drawing, but the vertices stay loaded.
TEST_F(SpriteTest, AMeshWithIndicesPastItsVerticesOrPartialTrianglesIsNotDrawn)
{
    struct Row
    {
        const char* name;
        std::vector<uint16_t> indices;
        bool drawable;
    };
    const Row rows[] = {
        {"valid", {0, 1, 2, 2, 1, 0}, true},
        {"index past the vertices", {0, 1, 3}, false},
        {"partial triangle", {0, 1, 2, 0}, false},
        {"no indices", {}, false},
    };
    for (const Row& row : rows)
    {
        StoredSprite stored = Triangle(PPtr<Texture2D>());
        stored.indices = row.indices;
        // Must exist before the load, because the message is logged while loading.
        LogCapture capture;
        Sprite* sprite = LoadSprite(stored);
        EXPECT_EQ(row.drawable, sprite->GetRenderData().IsDrawable()) << row.name;
        // An empty index list isn't drawable either, but it counts as valid data and logs nothing.
        const bool invalid = !row.drawable && !row.indices.empty();
        EXPECT_EQ(invalid, LogCapture::Text().find("Sprite 'sprite' has invalid mesh indices in its file") != std::string::npos)
            << row.name;
        EXPECT_EQ(3u, sprite->GetRenderData().vertices.size()) << row.name;
    }
}

TEST_F(SpriteTest, VerticesInAResourceImageAreReadFromItBoundedByIt)
{
    // Two vertices of (pos, uv) after 4 bytes of something else.
    std::vector<float> image = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};
    const std::string path = testing::TempDir() + "/sprite_vertices.resS";
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size() * sizeof(float)));
    }
    // A file system that was already there is left running, and one created only for this test is
    // taken down again.
    const bool ownFileSystem = !IsFileSystemCreated();
    CreateFileSystem();
    ResourceImage resource(path.c_str(), false);
    if (ownFileSystem)
        DestroyFileSystem();
    ASSERT_NE(nullptr, resource.GetData());

    // The image holds 11 floats, 44 bytes, and a vertex takes 5 floats, 20 bytes. Two vertices at
    // offset 4 end exactly at 44. Three would end at 64, and one at offset 40 would end at 60, so
    // both are refused.
    struct Row
    {
        uint32_t count;
        uint32_t offset;
        size_t expectedCount;
    };
    const Row rows[] = {{2, 4, 2}, {3, 4, 1}, {1, 40, 1}};
    for (const Row& row : rows)
    {
        // The stream: a null texture reference, the image form of the vertices, inline indices and the rest.
        std::vector<uint8_t> stream(12, 0);
        auto put = [&](uint32_t value) { stream.insert(stream.end(), reinterpret_cast<uint8_t*>(&value), reinterpret_cast<uint8_t*>(&value) + 4); };
        // With an image pending, the vertices are stored as a count and a byte offset into it
        // instead of inline data.
        put(row.count);
        put(row.offset);
        // The index count. An empty list needs no padding.
        put(0);
        // Eleven words cover the remaining fields: textureRect 4, textureRectOffset 2, settingsRaw
        // 1 and uvTransform 4.
        for (int i = 0; i < 11; ++i)
            put(0);
        stream.resize(stream.size() + 16, 0);
        uint8_t* blocks[] = {stream.data()};
        MemoryCacherReadBlocks cacher(blocks, stream.size() - 16, stream.size());
        NativeStreamReader reader(0, kMemBaseObject);
        reader.GetCacheReader().InitRead(cacher, 0, stream.size() - 16);
        // Has to be set before the transfer, which takes the image form because of it.
        reader.GetCacheReader().SetPendingResourceImage(&resource);
        SpriteRenderData rd;
        // Starts with one vertex to show that a refused read leaves the old vector alone. In the
        // last row the requested count is 1 too, so there the log message is what proves the
        // refusal.
        rd.vertices.resize(1);
        LogCapture capture;
        rd.Transfer(reader);
        ASSERT_EQ(row.expectedCount, rd.vertices.size()) << row.count << " at " << row.offset;
        // The pending image is used up even when the read is refused, so it can't be applied to a
        // later array.
        EXPECT_EQ(nullptr, reader.GetCacheReader().GetPendingResourceImage());
        if (row.expectedCount == 2)
        {
            // The offset of 4 skips the first float, so the first vertex holds 1 to 5 and the
            // second begins at 6.
            EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), rd.vertices[0].pos);
            EXPECT_EQ(Vector2f(4.0f, 5.0f), rd.vertices[0].uv);
            EXPECT_EQ(Vector3f(6.0f, 7.0f, 8.0f), rd.vertices[1].pos);
        }
        else
        {
            EXPECT_NE(std::string::npos, LogCapture::Text().find("couldn't be loaded")) << row.count << " at " << row.offset;
        }
    }
    std::remove(path.c_str());
}

// Uses different values for each side, so that swapped sides or signs change the results.
TEST_F(SpriteTest, BoundsPaddingAndInnerUVFollowTheRectangles)
{
    Texture2D* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatRGBA32, 0, 1));
    StoredSprite stored;
    stored.texture = texture;
    stored.rect = Rectf(0.0f, 0.0f, 40.0f, 20.0f);
    stored.offset = Vector2f(10.0f, -5.0f);
    stored.pixelsToUnits = 10.0f;
    stored.border = Vector4f(6.0f, 4.0f, 8.0f, 5.0f);
    stored.textureRect = Rectf(2.0f, 3.0f, 30.0f, 14.0f);
    stored.textureRectOffset = Vector2f(4.0f, 2.0f);
    Sprite* sprite = LoadSprite(stored);

    // At 10 pixels per unit the 40 x 20 rectangle has half sizes 2 and 1. The sprite's offset is
    // subtracted as (1, -0.5), while the arguments are added.
    const AABB bounds = sprite->CalculateBounds(0.5f, 0.25f);
    // Edges: x -2 - 1 + 0.5 and 2 - 1 + 0.5; y -1 + 0.5 + 0.25 and 1 + 0.5 + 0.25.
    EXPECT_FLOAT_EQ(-0.5f, bounds.m_Center.x);
    EXPECT_FLOAT_EQ(0.75f, bounds.m_Center.y);
    EXPECT_EQ(Vector3f(2.0f, 1.0f, 0.1f), bounds.m_Extent);

    // Trimmed: left 4, bottom 2, right 40 - 34 = 6, top 20 - 16 = 4.
    EXPECT_EQ(Vector4f(4.0f, 2.0f, 6.0f, 4.0f), sprite->GetPadding());
    // Borders less the trimmed margins: left 2, bottom 2, right 2, top 1.
    const Vector4f inner = sprite->GetInnerUV();
    // The remaining borders move the edges of textureRect inward: left 2 + 2 = 4, bottom 3 + 2 =
    // 5, right 32 - 2 = 30, top 17 - 1 = 16.
    EXPECT_FLOAT_EQ(4.0f / 64.0f, inner.x);
    EXPECT_FLOAT_EQ(5.0f / 32.0f, inner.y);
    EXPECT_FLOAT_EQ(30.0f / 64.0f, inner.z);
    EXPECT_FLOAT_EQ(16.0f / 32.0f, inner.w);
}

TEST(SpriteVertexChannels, PositionColourAndUVAlwaysNormalAndTangentWhenAsked)
{
    // Each row is the mask asked for and the mask returned. Bits 0, 2 and 3 are set regardless,
    // bits 1 and 7 pass through, and bits 4 to 6 are dropped: 0xFF gives 0x8F and 0x7C gives 0x0D.
    const uint32_t rows[][2] = {{0x00, 0x0D}, {0x01, 0x0D}, {0x02, 0x0F}, {0x80, 0x8D}, {0xFF, 0x8F}, {0x7C, 0x0D}};
    for (const auto& row : rows)
        EXPECT_EQ(row[1], GetSpriteVertexChannels(row[0])) << row[0];
}

TEST_F(SpriteTest, DestroyingASpriteWaitsForItsDrawFenceAndTellsItsRenderers)
{
    FenceDevice fenceDevice;
    SetGfxDevice(&fenceDevice);
    RendererSpy first, second;
    RendererListNode firstNode(&first, &RendererSpy::Notify);
    RendererListNode secondNode(&second, &RendererSpy::Notify);
    {
        Sprite* sprite = Make<Sprite>(kSpriteClassID);
        sprite->GetDependentRenderers().Add(firstNode);
        sprite->GetDependentRenderers().Add(secondNode);
        EXPECT_EQ(2, sprite->GetDependentRenderers().Count());
        // Records a draw, which makes destruction wait on fence 7.
        sprite->SetDrawFence(7);
        DestroySingleObject(sprite);
    }
    EXPECT_EQ(std::vector<uint32_t>{7}, fenceDevice.waited);
    // Destruction notifies each renderer once, with kind 0, and unlinks its node.
    EXPECT_EQ(std::vector<int>{0}, first.kinds);
    EXPECT_EQ(std::vector<int>{0}, second.kinds);
    EXPECT_FALSE(firstNode.IsLinked());
    EXPECT_FALSE(secondNode.IsLinked());

    // Without a recorded draw nothing is waited on.
    Sprite* idle = Make<Sprite>(kSpriteClassID);
    DestroySingleObject(idle);
    EXPECT_EQ(1u, fenceDevice.waited.size());
    // The recording device is a local, so the fixture's device has to be current again before this
    // function returns.
    SetGfxDevice(&device);
}

TEST(RendererList, NodesUnlinkThemselvesAndMayDieInTheirCallback)
{
    RendererList list;
    RendererSpy spy;
    {
        // Leaving the scope destroys the node while it is linked, and its destructor has to take
        // it out of the list, or the list would keep a dangling entry.
        RendererListNode temporary(&spy, &RendererSpy::Notify);
        list.Add(temporary);
        EXPECT_EQ(1, list.Count());
    }
    EXPECT_TRUE(list.IsEmpty());

    // A node moved to a second list leaves the first.
    RendererList other;
    RendererListNode node(&spy, &RendererSpy::Notify);
    list.Add(node);
    other.Add(node);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(1, other.Count());

    // A renderer that destroys its node when told.
    struct SelfDestroying
    {
        // Deleting the object also destroys the node whose callback is running, so Clear must not
        // touch a node after notifying it.
        RendererListNode node{this, [](void* renderer, int) { delete static_cast<SelfDestroying*>(renderer); }};
    };
    // Nothing else holds this object; its own callback frees it when the list is cleared.
    other.Add((new SelfDestroying)->node);
    EXPECT_EQ(2, other.Count());
    other.Clear(1);
    EXPECT_TRUE(other.IsEmpty());
    // The single entry comes from Clear. Neither the temporary node's destruction nor the move
    // between lists notified the spy.
    EXPECT_EQ(std::vector<int>{1}, spy.kinds);
}
