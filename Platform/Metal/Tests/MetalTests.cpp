#include <gtest/gtest.h>

#include "Platform/Metal/Metal.h"

namespace
{
TEST(MetalKit, TheDefaultDeviceExistsOnlyWhenForced)
{
    EXPECT_EQ(nullptr, MTLCreateSystemDefaultDevice());
    MTLForceSystemDefaultDevice(true);
    EXPECT_NE(nullptr, MTLCreateSystemDefaultDevice());
    MTLForceSystemDefaultDevice(false);
    EXPECT_EQ(nullptr, MTLCreateSystemDefaultDevice());
}

TEST(MetalKit, TexturesHoldHostMemoryForTheirDescription)
{
    MTLDevice device;
    struct Row
    {
        uint32_t type, format, width, height, samples;
        size_t bytes;
    };
    const Row rows[] = {
        {2, 80, 4, 3, 1, 48},   {2, 81, 2, 2, 1, 16},   {4, 80, 2, 2, 4, 64}, {2, 252, 2, 1, 1, 8},
        {4, 253, 2, 2, 2, 8},   {3, 80, 2, 2, 1, 0},    {2, 7, 2, 2, 1, 0},   {2, 80, 0, 2, 1, 0},
        {2, 80, 2, 2, 4, 0},
    };
    for (const Row& row : rows)
    {
        MTLTextureDescriptor descriptor;
        descriptor.textureType = row.type;
        descriptor.pixelFormat = row.format;
        descriptor.width = row.width;
        descriptor.height = row.height;
        descriptor.sampleCount = row.samples;
        std::shared_ptr<MTLTexture> texture = device.newTexture(descriptor);
        if (row.bytes == 0)
        {
            EXPECT_EQ(nullptr, texture) << "type " << row.type << " format " << row.format;
            continue;
        }
        ASSERT_NE(nullptr, texture) << "type " << row.type << " format " << row.format;
        EXPECT_EQ(row.bytes, texture->length());
        EXPECT_EQ(row.format, texture->pixelFormat());
        EXPECT_EQ(row.samples, texture->sampleCount());
        texture->contents()[row.bytes - 1] = 7;
    }
}

TEST(MetalKit, BuffersAndTexturesOverSharedMemory)
{
    MTLDevice device;
    EXPECT_EQ(nullptr, device.newBuffer(0));
    std::shared_ptr<MTLBuffer> buffer = device.newBuffer(12);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(12u, buffer->length());
    EXPECT_EQ(std::vector<uint8_t>(12, 0), std::vector<uint8_t>(buffer->contents(), buffer->contents() + 12));

    // A texture over memory handed in keeps it and sees its writes.
    MTLTextureDescriptor descriptor;
    descriptor.width = 2;
    descriptor.height = 1;
    ASSERT_EQ(8u, MTLTextureDescriptorByteLength(descriptor));
    std::shared_ptr<uint8_t> bytes(new uint8_t[8](), std::default_delete<uint8_t[]>());
    MTLTexture texture(descriptor, bytes, 8);
    bytes.get()[3] = 9;
    bytes.reset();
    EXPECT_EQ(9, texture.contents()[3]);
    EXPECT_EQ(8u, texture.length());
    descriptor.textureType = 3;
    EXPECT_EQ(0u, MTLTextureDescriptorByteLength(descriptor));
}

TEST(MetalKit, ALayerHandsOutDrawablesAndCommandBuffersRecordTheirPresents)
{
    CAMetalLayer layer;
    EXPECT_EQ(nullptr, layer.nextDrawable()) << "no device";
    layer.device = std::make_shared<MTLDevice>();
    layer.pixelFormat = MTLPixelFormatBGRA8Unorm_sRGB;
    layer.drawableWidth = 8;
    layer.drawableHeight = 4;
    std::shared_ptr<CAMetalDrawable> drawable = layer.nextDrawable();
    ASSERT_NE(nullptr, drawable);
    ASSERT_NE(nullptr, drawable->texture());
    EXPECT_EQ(81u, drawable->texture()->pixelFormat());
    EXPECT_EQ(8u * 4u * 4u, drawable->texture()->length());
    EXPECT_NE(drawable->texture(), layer.nextDrawable()->texture()) << "each drawable has its own texture";

    std::shared_ptr<MTLCommandQueue> queue = layer.device->newCommandQueue();
    std::shared_ptr<MTLCommandBuffer> buffer = queue->commandBuffer();
    buffer->presentDrawable(drawable);
    buffer->commit();
    ASSERT_EQ(1u, queue->commandBuffers().size());
    EXPECT_EQ(drawable, queue->commandBuffers()[0]->presentedDrawables().at(0));
    EXPECT_TRUE(buffer->committed());

    layer.SetDrawableTexturesAvailable(false);
    ASSERT_NE(nullptr, layer.nextDrawable());
    EXPECT_EQ(nullptr, layer.nextDrawable()->texture());
    layer.SetDrawablesAvailable(false);
    EXPECT_EQ(nullptr, layer.nextDrawable());
}
} // namespace
