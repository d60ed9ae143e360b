/*
 * Checks that a ShaderVariantCollection loads from a byte stream, warms its variants up with tiny
 * draws, and writes itself back. The tests build the stream by hand, load it, call WarmUp and
 * compare the device's log and draw snapshots with what is expected. A special device and its
 * dynamic vertex buffer work as a pair: the buffer writes into the device's log, chunk and draw
 * list. The fixture installs that device over the one from its base class and must put the old one
 * back before its own is destroyed.
 */
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Tests/MaterialTransferSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"

namespace
{
// What one warm-up draw saw.
struct WarmUpDraw
{
    ShaderKeywordSet keywords;
    // Holds -1 when no raster state had been set at the time of the draw.
    int cullMode;
    Matrix4x4f projection;
    VertexDeclaration* declaration;
};

// Declared ahead because the buffer keeps a reference to the device and the device creates the
// buffer. The buffer's methods are defined after the device class, since they need its members.
class WarmUpDevice;

// A dynamic vertex buffer that hands out real memory and records its calls.
class RecordingDynamicVBO : public DynamicVBO
{
public:
    explicit RecordingDynamicVBO(WarmUpDevice& device) : m_Device(device) {}

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                  void** outVertices, uint16_t** outIndices) override;
    void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration) override;

private:
    WarmUpDevice& m_Device;
};

// The shader test device with frames, a validity switch and the recording vertex buffer.
class WarmUpDevice : public ShaderTestDevice
{
public:
    explicit WarmUpDevice(int renderer) : ShaderTestDevice(renderer) {}
    // The buffer refers back to this device, so it is released here, while the log and chunk
    // members still exist.
    ~WarmUpDevice() override { ReleaseDynamicVBO(); }

    void BeginFrame() override
    {
        log.push_back("BeginFrame");
        // The flag is set directly, without calling the base version; a test later reads it
        // through IsInsideFrame.
        m_InsideFrame = true;
    }
    void EndFrame() override
    {
        log.push_back("EndFrame");
        m_InsideFrame = false;
    }
    bool IsValidState() override
    {
        log.push_back("IsValidState");
        return valid;
    }
    DynamicVBO* CreateDynamicVBO() override { return ZOLVA_NEW(RecordingDynamicVBO, kMemGfxDevice)(*this); }

    bool valid = true;
    bool refuseChunk = false;
    std::vector<std::string> log;
    // Stays filled after ReleaseChunk, so a test can inspect the vertices once the warm-up is
    // over.
    std::vector<uint8_t> chunk;
    std::vector<WarmUpDraw> draws;
};

bool RecordingDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                                   void** outVertices, uint16_t** outIndices)
{
    // The entry reads stride, vertices, indices, topology. "GetChunk 60 3 0 1 vertices-only" is
    // three vertices of 60 bytes, no indices, topology 1 and a null index pointer. It is logged
    // before the refusal check, so a refused request shows up too.
    m_Device.log.push_back("GetChunk " + std::to_string(stride) + " " + std::to_string(vertexCount) + " " +
                           std::to_string(indexCount) + " " + std::to_string(int(topology)) +
                           (outIndices == nullptr ? " vertices-only" : " with-indices"));
    if (m_Device.refuseChunk)
        return false;
    // The memory starts as 0xCD bytes, so any zeros found in it later were written by the caller.
    m_Device.chunk.assign(size_t(stride) * vertexCount, 0xCD);
    *outVertices = m_Device.chunk.data();
    return true;
}

void RecordingDynamicVBO::ReleaseChunk(uint32_t vertexCount, uint32_t indexCount)
{
    m_Device.log.push_back("ReleaseChunk " + std::to_string(vertexCount) + " " + std::to_string(indexCount));
}

void RecordingDynamicVBO::DrawChunk(const ChannelAssigns&, VertexDeclaration* declaration)
{
    m_Device.log.push_back("DrawChunk");
    // Keywords and projection are copied at the moment of the draw, because WarmUp puts the old
    // ones back before it returns.
    m_Device.draws.push_back({GetShaderGlobalState().keywords,
                              m_Device.raster != nullptr ? int(m_Device.raster->sourceState.cullMode) : -1,
                              m_Device.GetProjectionMatrix(), declaration});
}

// A made-up address that the tests only compare and never follow.
VertexDeclaration* const kFakeDeclaration = reinterpret_cast<VertexDeclaration*>(uintptr_t(0x1000));
// The declaration callback is a plain function with no link to the fixture, so the mask it
// receives is kept here. SetUp clears it for each test.
uint32_t s_DeclarationMask = 0;

VertexDeclaration* FakeVertexDeclaration(uint32_t channelMask, const ChannelAssigns&)
{
    s_DeclarationMask = channelMask;
    return kFakeDeclaration;
}

// The cull mode serves as the mark of a pass: a draw's snapshot shows it, which tells the test
// which pass was chosen. CullPass("Front", "ForwardBase") gives the body Cull Front Tags {
// "LightMode" = "ForwardBase" }.
std::string CullPass(const char* cull, const char* lightMode = nullptr)
{
    std::string body = std::string("Cull ") + cull;
    if (lightMode != nullptr)
        body += std::string(" Tags { \"LightMode\" = \"") + lightMode + "\" }";
    return ProgramPass(body);
}

class ShaderVariantCollectionTest : public ShaderAssetTest
{
protected:
    ShaderVariantCollectionTest() : device(kGfxRendererOpenGLES3x) {}

    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        // Replaces the device that the base fixture works with, and does so before the error
        // shader is loaded, so that shader is created on the device under test.
        SetGfxDevice(&device);
        ASSERT_NE(nullptr, LoadErrorShader());
        SetWarmUpVertexDeclarationFunction(&FakeVertexDeclaration);
        s_DeclarationMask = 0;
    }
    void TearDown() override
    {
        SetWarmUpVertexDeclarationFunction(nullptr);
        // The base cleanup runs while this fixture's device is still current, so resources go back
        // to the device that made them. Only then is the base fixture's device made current again,
        // since the member device is destroyed soon after.
        ShaderAssetTest::TearDown();
        SetGfxDevice(&scopedDevice.device);
    }

    ShaderVariantCollection* MakeCollection()
    {
        ShaderVariantCollection* collection = static_cast<ShaderVariantCollection*>(
            Object::Produce(ShaderVariantCollection::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Goes to the front of the list, ahead of shaders made earlier, so a walk in list order
        // meets the collection before the shaders it refers to.
        objects.insert(objects.begin(), collection);
        return collection;
    }

    // Loads the collection from a stream of entries {shader, [(keyword text, pass type)]}.
    struct Entry
    {
        InstanceID shader;
        std::vector<std::pair<std::string, int>> variants;
    };
    // The layout is a name, a shader count, then for each shader a reference (an Int32 id and an
    // Int64 zero), a variant count, and a keyword string with an Int32 pass type per variant. It
    // has to stay in step with TransferRead and TransferWrite, because one test compares written
    // bytes with it.
    static std::vector<uint8_t> CollectionBytes(const std::vector<Entry>& entries)
    {
        using namespace MaterialTransfer;
        std::vector<uint8_t> bytes;
        String(bytes, "Preloaded");
        Int32(bytes, int32_t(entries.size()));
        for (const Entry& entry : entries)
        {
            Int32(bytes, entry.shader);
            Int64(bytes, 0);
            Int32(bytes, int32_t(entry.variants.size()));
            for (const auto& variant : entry.variants)
            {
                String(bytes, variant.first);
                Int32(bytes, variant.second);
            }
        }
        return bytes;
    }
    ShaderVariantCollection* LoadCollection(const std::vector<Entry>& entries)
    {
        ShaderVariantCollection* collection = MakeCollection();
        const std::vector<uint8_t> bytes = CollectionBytes(entries);
        // The result must equal the full size, so a reader that stops early or leaves bytes behind
        // fails here.
        EXPECT_EQ(bytes.size(), MaterialTransfer::Read(bytes, [&](NativeStreamReader& r) { collection->TransferRead(r); }));
        return collection;
    }

    static ShaderKeywordSet Keywords(const std::string& text)
    {
        ShaderKeywordSet set;
        ShaderKeywordSetFromString(text, set);
        return set;
    }

    WarmUpDevice device;
};
}

TEST_F(ShaderVariantCollectionTest, WarmUpDrawsEachChosenPassOnceAndRestoresState)
{
    Shader* shader = MakeShader(ShaderText("Lit", {CullPass("Front", "ForwardBase") + CullPass("Back", "ShadowCaster")}));
    // Pass type 4 selects the ForwardBase pass and 8 the ShadowCaster pass. The three variants
    // should therefore draw with front, back and again front culling, in stored order.
    ShaderVariantCollection* collection =
        LoadCollection({{shader->GetInstanceID(), {{"_B_ON _A_ON", 4}, {"", 8}, {"_C_ON", 4}}}});
    ShaderGlobalState& global = GetShaderGlobalState();
    // A global keyword and a world matrix moved by 5 along x give WarmUp something visible to
    // restore; with default values a missing restore would go unnoticed.
    global.keywords = Keywords("_GLOBAL_ON");
    const ShaderKeywordSet globalBefore = global.keywords;
    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 3) = 5.0f;
    device.SetWorldMatrix(world);
    const Matrix4x4f projectionBefore = device.GetProjectionMatrix();

    collection->WarmUp();

    // One chunk of vertices serves all three draws and is released before the first of them. The
    // frame calls appear because no frame was open.
    EXPECT_EQ((std::vector<std::string>{"BeginFrame", "IsValidState", "GetChunk 60 3 0 1 vertices-only", "ReleaseChunk 3 0",
                                        "DrawChunk", "DrawChunk", "DrawChunk", "EndFrame"}),
              device.log);
    // 3 vertices of 60 bytes make 180 bytes, all zero, so WarmUp has overwritten the 0xCD fill.
    EXPECT_EQ(std::vector<uint8_t>(180, 0), device.chunk);
    ASSERT_EQ(3u, device.draws.size());
    // The draw sees exactly the variant's keywords; _GLOBAL_ON is replaced for its duration and
    // not merged in.
    EXPECT_EQ(Keywords("_A_ON _B_ON"), device.draws[0].keywords);
    EXPECT_EQ(kCullFront, device.draws[0].cullMode);
    EXPECT_EQ(Keywords(""), device.draws[1].keywords);
    EXPECT_EQ(kCullBack, device.draws[1].cullMode);
    EXPECT_EQ(Keywords("_C_ON"), device.draws[2].keywords);
    EXPECT_EQ(kFakeDeclaration, device.draws[0].declaration);
    // The mask is 1 + 2 + 4 + 8 + 16 + 128, so six channels are requested.
    EXPECT_EQ(159u, s_DeclarationMask);
    Matrix4x4f ortho;
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    EXPECT_EQ(0, memcmp(&ortho, &device.draws[0].projection, sizeof(ortho)));

    EXPECT_EQ(globalBefore, global.keywords);
    EXPECT_EQ(0, memcmp(&world, &device.GetWorldMatrix(), sizeof(world)));
    EXPECT_EQ(0, memcmp(&projectionBefore, &device.GetProjectionMatrix(), sizeof(projectionBefore)));
    // This state outlives the test, so the keyword is removed by hand.
    global.keywords = ShaderKeywordSet();

    // A collection warms up once. The second call must not even open a frame.
    device.log.clear();
    collection->WarmUp();
    EXPECT_TRUE(device.log.empty());
}

TEST_F(ShaderVariantCollectionTest, AnOpenFrameStaysOpen)
{
    Shader* shader = MakeShader(ShaderText("Lit", {CullPass("Front")}));
    ShaderVariantCollection* collection = LoadCollection({{shader->GetInstanceID(), {{"", 0}}}});
    device.BeginFrame();
    // Drops the test's own BeginFrame from the log. What follows must show no frame calls and no
    // validity query, because WarmUp found a frame already open.
    device.log.clear();

    collection->WarmUp();

    EXPECT_EQ((std::vector<std::string>{"GetChunk 60 3 0 1 vertices-only", "ReleaseChunk 3 0", "DrawChunk"}), device.log);
    EXPECT_TRUE(device.IsInsideFrame());
}

TEST_F(ShaderVariantCollectionTest, NothingDrawnStillCountsAsWarmedUp)
{
    Shader* shader = MakeShader(ShaderText("Lit", {CullPass("Front")}));
    struct Case
    {
        const char* name;
        bool valid;
        bool refuseChunk;
        std::vector<std::string> log;
    };
    // Each failure stops the work at its own step: an invalid device before any chunk is
    // requested, a refused chunk before the release and the draws. EndFrame follows in both cases,
    // so the frame that WarmUp opened does not stay open.
    const Case cases[] = {
        {"invalid device", false, false, {"BeginFrame", "IsValidState", "EndFrame"}},
        {"refused chunk", true, true, {"BeginFrame", "IsValidState", "GetChunk 60 3 0 1 vertices-only", "EndFrame"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.valid = c.valid;
        device.refuseChunk = c.refuseChunk;
        device.log.clear();
        // A new collection is needed for each row, since one that counts as warmed up would do
        // nothing.
        ShaderVariantCollection* collection = LoadCollection({{shader->GetInstanceID(), {{"", 0}}}});
        collection->WarmUp();
        EXPECT_EQ(c.log, device.log);
        // A failed attempt is not repeated: the collection is marked as done and the next call
        // leaves the log empty.
        EXPECT_TRUE(collection->IsWarmedUp());
        device.log.clear();
        collection->WarmUp();
        EXPECT_TRUE(device.log.empty());
    }

    // Both switches are reset first, so the empty log below comes from the empty collection and
    // not from a failing device.
    device.valid = true;
    device.refuseChunk = false;
    device.log.clear();
    ShaderVariantCollection* empty = MakeCollection();
    empty->WarmUp();
    EXPECT_TRUE(empty->IsWarmedUp());
    EXPECT_TRUE(device.log.empty());
}

TEST_F(ShaderVariantCollectionTest, PassChoiceSkipsWhatCannotBeDrawn)
{
    // The first subshader lacks the pass type the second has; pass types outside 0-11 and a
    // grab pass draw nothing; a missing shader is skipped.
    Shader* twoSubShaders = MakeShader(ShaderText("Two", {CullPass("Front", "ForwardAdd"), CullPass("Off", "ForwardBase")}));
    Shader* grab = MakeShader(ShaderText("Grab", {"GrabPass { }\n" + CullPass("Front", "ForwardBase")}));
    // Five variants are requested. Only type 4 of the first shader can draw; 12 and -1 are out of
    // range, the grab shader has a grab pass in front, and no shader exists for -987654.
    ShaderVariantCollection* collection = LoadCollection({{twoSubShaders->GetInstanceID(), {{"", 4}, {"", 12}, {"", -1}}},
                                                          {grab->GetInstanceID(), {{"", 0}}},
                                                          {-987654, {{"", 0}}}});

    collection->WarmUp();

    ASSERT_EQ(1u, device.draws.size());
    // Cull Off belongs to the second subshader, so the search moved on after the first offered
    // only ForwardAdd.
    EXPECT_EQ(kCullOff, device.draws[0].cullMode);
}

TEST_F(ShaderVariantCollectionTest, DeviceWithoutProgramsDrawsNothing)
{
    WarmUpDevice null(kGfxRendererNull);
    SetGfxDevice(&null);
    Shader* shader = MakeShader(ShaderText("Lit", {CullPass("Front")}));
    ShaderVariantCollection* collection = LoadCollection({{shader->GetInstanceID(), {{"", 0}}}});
    collection->WarmUp();
    // The frame is opened and the device is asked for its state, but no chunk is requested because
    // there is nothing to draw with.
    EXPECT_EQ((std::vector<std::string>{"BeginFrame", "IsValidState", "EndFrame"}), null.log);
    // Shaders are cleaned up while the local device is still current. The fixture's device is then
    // put back before the local one goes out of scope.
    Shader::CleanupShaders();
    SetGfxDevice(&device);
}

TEST_F(ShaderVariantCollectionTest, FirstEntryOfAShaderWinsAndKeywordsReadNormalised)
{
    // Shader 41 appears twice. The first entry also lists the same variant twice, with its
    // keywords out of order and two spaces between them.
    ShaderVariantCollection* collection = LoadCollection({{41, {{"_Z_ON  _A_ON", 3}, {"_Z_ON  _A_ON", 3}}}, {41, {{"", 5}}}});

    ASSERT_EQ(1u, collection->GetShaders().size());
    const ShaderInfo& info = collection->GetShaders().begin()->second;
    // Both equal variants are kept, so loading does not remove duplicates inside an entry. The
    // second entry, with pass type 5, is dropped whole.
    ASSERT_EQ(2u, info.variants.size());
    EXPECT_EQ(Keywords("_A_ON _Z_ON"), info.variants.variants[0].keywords);
    EXPECT_EQ(3, info.variants.variants[1].passType);

    // Writing gives the keywords sorted with single spaces, so the output differs from the bytes
    // that were read but is stable from then on.
    std::vector<uint8_t> expected = CollectionBytes({{41, {{"_A_ON _Z_ON", 3}, {"_A_ON _Z_ON", 3}}}});
    EXPECT_EQ(expected, MaterialTransfer::Write([&](NativeStreamWriter& w) { collection->TransferWrite(w); }));
}

TEST_F(ShaderVariantCollectionTest, TypeTreeNamesTheStoredLayout)
{
    ShaderVariantCollection* collection = MakeCollection();
    TypeTree tree;
    GenerateTypeTreeForObject(*collection, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("ShaderVariantCollection", root.GetTypeName());
    struct Row
    {
        const char* path;
        const char* type;
    };
    // Each path walks down from the root, with Array.data standing for one element of a container.
    // Renaming a field or changing its type breaks a row here.
    const Row rows[] = {{"m_Name", "string"},
                        {"m_Shaders", "map"},
                        {"m_Shaders.Array", "Array"},
                        {"m_Shaders.Array.data", "pair"},
                        {"m_Shaders.Array.data.first", "PPtr<Shader>"},
                        {"m_Shaders.Array.data.second", "ShaderInfo"},
                        {"m_Shaders.Array.data.second.variants", "set"},
                        {"m_Shaders.Array.data.second.variants.Array.data", "VariantInfo"},
                        {"m_Shaders.Array.data.second.variants.Array.data.keywords", "string"},
                        {"m_Shaders.Array.data.second.variants.Array.data.passType", "int"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        TypeTreeIterator node = root.FindChildByPath(row.path);
        // Stops the test on a missing node, before its type name is read.
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(row.type, node.GetTypeName());
    }
    EXPECT_EQ(4, root.FindChildByPath("m_Shaders.Array.data.second.variants.Array.data.passType").GetNode()->m_ByteSize);
    // A string is itself stored as an array, so the keywords node must have an Array child.
    EXPECT_STREQ("Array", root.FindChildByPath("m_Shaders.Array.data.second.variants.Array.data.keywords").FirstChild().GetName());
}
