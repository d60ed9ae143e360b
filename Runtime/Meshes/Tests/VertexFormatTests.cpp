/*
 * Checks how vertex formats are shared and how they turn a mesh's channel layout into the layouts
 * a device is asked to declare. The tests build a layout from channel masks, ask a format for a
 * declaration, then read what the in-memory device recorded. A recorded channel with dimension 0
 * counts as absent. Most cases depend on the current device, so a device must be in place before a
 * declaration is requested.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Meshes/Tests/ChannelMasks.h"
#include "Runtime/Meshes/VertexData/VertexData.h"
#include "Runtime/Meshes/VertexData/VertexFormat.h"

namespace
{
// A device of the given kind whose declarations are the layouts asked for, as the current device
// while the test runs.
class FormatDevice : public MemoryGfxDevice
{
public:
    explicit FormatDevice(int renderer)
    {
        m_Renderer = renderer;
        SetGfxDevice(this);
    }
    // Clears the current device without restoring an earlier one, so two of these must not overlap
    // in lifetime.
    ~FormatDevice() override { SetGfxDevice(nullptr); }
};

VertexChannelsLayout Layout(uint32_t mask, const uint32_t* streams = nullptr)
{
    // Without explicit streams every channel goes to stream 0. With {kPosition, kUV0, 0, 0}
    // positions are in stream 0 and UVs in stream 1.
    const uint32_t oneStream[kMaxVertexStreams] = {kAllVertexChannelsMask, 0, 0, 0};
    VertexData data;
    data.UpdateStreams(1, mask, 0, streams != nullptr ? streams : oneStream, kDefaultVertexChannelFormats);
    return data.GetChannelLayout();
}

bool SameRecord(const ChannelInfo& a, const ChannelInfo& b)
{
    return a.stream == b.stream && a.offset == b.offset && a.format == b.format && a.dimension == b.dimension;
}
}

TEST(MeshVertexFormatManagerTest, OneFormatPerByteIdenticalLayoutWithIDsFromOne)
{
    MeshVertexFormatManager manager;
    VertexFormat* first = manager.GetVertexFormatForLayout(Layout(kPosition | kUV0));
    VertexFormat* second = manager.GetVertexFormatForLayout(Layout(kPosition | kNormal));
    EXPECT_EQ(1u, first->GetFormatID());
    EXPECT_EQ(2u, second->GetFormatID());
    // This layout is built afresh, so a match shows that lookup goes by content and not by
    // address. The count below stays at 2 after four lookups.
    EXPECT_EQ(first, manager.GetVertexFormatForLayout(Layout(kPosition | kUV0)));
    EXPECT_EQ(first, manager.GetVertexFormat(kPosition | kUV0));
    EXPECT_EQ(kPosition | kUV0, first->GetAvailableChannels());
    EXPECT_EQ(2u, manager.GetFormatCount());

    // The process-wide manager exists from the runtime start-up and shares static formats.
    ASSERT_NE(nullptr, GetMeshVertexFormatManager());
    StaticVertexFormat warmUp(159);
    EXPECT_EQ(GetMeshVertexFormatManager()->GetVertexFormat(159), warmUp.Get());
    EXPECT_EQ(159u, warmUp.Get()->GetAvailableChannels());
}

TEST(VertexFormatTest, AbsentNormalIsDroppedBeforeTheCacheKeyIsMade)
{
    FormatDevice device(kGfxRendererOpenGLES3x);
    VertexFormat format(1, Layout(kPosition | kUV0), false);
    // The mesh has no normal, so this request and the next reduce to the same channels. One cache
    // entry and one device declaration must serve both.
    format.GetVertexDeclaration(kPosition | kNormal | kUV0);
    format.GetVertexDeclaration(kPosition | kUV0);
    EXPECT_EQ(1u, format.GetCachedDeclarationCount());
    ASSERT_EQ(1u, device.declaredLayouts.size());
    EXPECT_EQ(0, device.declaredLayouts[0].channels[kShaderChannelNormal].dimension);
}

TEST(VertexFormatTest, SecondFormatMakesItsOwnCacheEntryWithStreamsAfterTheFirst)
{
    FormatDevice device(kGfxRendererOpenGLES3x);
    const uint32_t streams[kMaxVertexStreams] = {kPosition, kUV0, 0, 0};
    VertexFormat format(1, Layout(kPosition | kUV0, streams), false);
    VertexFormat second(7, Layout(kColor), false);
    EXPECT_EQ(2u, format.GetStreamCount());
    format.GetVertexDeclaration(kPosition | kColor);
    // The second format's own stream 0 is moved up by the first format's two streams, giving
    // stream 2. Repeating the call must hit the cache, hence two declarations after three
    // requests.
    format.GetVertexDeclaration(kPosition | kColor, &second);
    format.GetVertexDeclaration(kPosition | kColor, &second);
    EXPECT_EQ(2u, format.GetCachedDeclarationCount());
    ASSERT_EQ(2u, device.declaredLayouts.size());
    // The second format's colour is bound as stream 2.
    EXPECT_TRUE(SameRecord(ChannelInfo{2, 0, kChannelFormatColor, 4},
                           device.declaredLayouts[1].channels[kShaderChannelColor]));
}

TEST(VertexFormatTest, MissingUVSetReadsTheNearestLowerSet)
{
    FormatDevice device(kGfxRendererOpenGLES3x);
    const VertexChannelsLayout layout = Layout(kPosition | kUV0);
    VertexFormat format(1, layout, false);
    // Sets 1 and 3 are requested but the mesh has just set 0, so both take its record. Set 0 was
    // not requested itself, so its own slot stays empty.
    format.GetVertexDeclaration(kPosition | kUV1 | (1u << kShaderChannelTexCoord3));
    ASSERT_EQ(1u, device.declaredLayouts.size());
    const VertexChannelsLayout& declared = device.declaredLayouts[0];
    EXPECT_TRUE(SameRecord(layout.channels[kShaderChannelTexCoord0], declared.channels[kShaderChannelTexCoord1]));
    EXPECT_TRUE(SameRecord(layout.channels[kShaderChannelTexCoord0], declared.channels[kShaderChannelTexCoord3]));
    EXPECT_EQ(0, declared.channels[kShaderChannelTexCoord0].dimension);
}

TEST(VertexFormatTest, MissingColourGetsADefaultStreamAfterTheMeshStreamsOnlyOnOpenGLES)
{
    const uint32_t streams[kMaxVertexStreams] = {kPosition, kUV0, 0, 0};
    {
        // The inner scope ends this device before the Metal one below becomes current.
        FormatDevice device(kGfxRendererOpenGLES3x);
        VertexFormat format(1, Layout(kPosition | kUV0, streams), false);
        format.GetVertexDeclaration(kPosition | kColor | kUV0);
        ASSERT_EQ(1u, device.declaredLayouts.size());
        EXPECT_TRUE(SameRecord(ChannelInfo{2, 4, kChannelFormatColor, 4},
                               device.declaredLayouts[0].channels[kShaderChannelColor]));

        // The draw's streams: the mesh's two, then the colour slot's default buffer.
        MeshBuffers buffers;
        buffers.streamCount = 2;
        // The normal is missing too but adds no stream, so the count goes from 2 to 3 for colour
        // alone. At a stride of 8, 30 vertices need at least 240 bytes.
        VertexBufferData::AddVertexStreams(buffers, 30, kPosition | kNormal | kColor | kUV0, kPosition | kUV0);
        ASSERT_EQ(3, buffers.streamCount);
        EXPECT_EQ(device.GetDefaultVertexBuffer(0, 30), buffers.streams[2].buffer);
        EXPECT_EQ(8u, buffers.streams[2].stride);
        EXPECT_LE(30u * 8, MemoryGfxDevice::SizeOf(buffers.streams[2].buffer));

        DrawBuffersRange range;
        range.firstVertex = 100;
        range.vertexCount = 28;
        // Drops the default stream again so that the next call puts its own at index 2. The buffer
        // must reach the end of the range counted from vertex 0: 100 + 28 = 128 vertices, or 1024
        // bytes.
        buffers.streamCount = 2;
        VertexBufferData::AddVertexStreamsFromVertexData(buffers, range, kColor, 0);
        EXPECT_LE(128u * 8, MemoryGfxDevice::SizeOf(buffers.streams[2].buffer));
    }
    {
        // On Metal the same request leaves colour undeclared, and no stream is added for it.
        FormatDevice device(kGfxRendererMetal);
        VertexFormat format(1, Layout(kPosition | kUV0, streams), false);
        format.GetVertexDeclaration(kPosition | kColor | kUV0);
        ASSERT_EQ(1u, device.declaredLayouts.size());
        EXPECT_EQ(0, device.declaredLayouts[0].channels[kShaderChannelColor].dimension);
        MeshBuffers buffers;
        VertexBufferData::AddVertexStreams(buffers, 30, kColor, 0);
        EXPECT_EQ(0, buffers.streamCount);
    }
}

TEST(VertexFormatTest, AnotherDeviceBuildsItsOwnDeclarations)
{
    // The format outlives the first device on purpose, so its cache still exists when the second
    // one arrives. A stale hit would leave the second device's list empty.
    VertexFormat format(1, Layout(kPosition), false);
    {
        FormatDevice first(kGfxRendererOpenGLES3x);
        format.GetVertexDeclaration(kPosition);
        EXPECT_EQ(1u, first.declaredLayouts.size());
    }
    // The first device's declarations went with it, even were the second at its address.
    FormatDevice second(kGfxRendererOpenGLES3x);
    format.GetVertexDeclaration(kPosition);
    EXPECT_EQ(1u, second.declaredLayouts.size());
}
