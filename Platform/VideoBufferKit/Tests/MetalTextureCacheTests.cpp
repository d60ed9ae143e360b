/*
 * Exercises texture caches made on a Metal device: what their creation refuses, and how a cache
 * texture shares memory and lifetime with its pixel buffer. The cases call the kit directly and
 * check both the result code and the out pointer, which a failed call must set to null. Objects
 * made through the kit are released by hand, since creation hands the test one reference.
 */
#include <gtest/gtest.h>

#include "Platform/Metal/Metal.h"
#include "Platform/VideoBufferKit/VideoBufferKit.h"

namespace
{
// Returns the buffer with its one reference, which the caller must release. EXPECT is used because
// gtest's ASSERT macros return without a value and so cannot stand in a function that returns one.
PixelBuffer* NewBuffer(int width, int height)
{
    PixelBufferAttributes attributes;
    attributes.width = width;
    attributes.height = height;
    attributes.metalCompatible = true;
    PixelBuffer* buffer = nullptr;
    EXPECT_EQ(kVideoBufferSuccess, PixelBufferCreate(attributes, &buffer));
    return buffer;
}

TEST(MetalTextureCache, NeedsADevice)
{
    // Starts from a non-null junk pointer, so the null check below proves that the failed call
    // wrote to it.
    TextureCache* cache = reinterpret_cast<TextureCache*>(1);
    EXPECT_EQ(kVideoBufferInvalidArgument, MetalTextureCacheCreate(nullptr, &cache));
    EXPECT_EQ(nullptr, cache);
}

TEST(MetalTextureCache, TexturesAreThePixelBuffersMemoryAndKeepItAlive)
{
    TextureCache* cache = nullptr;
    ASSERT_EQ(kVideoBufferSuccess, MetalTextureCacheCreate(std::make_shared<MTLDevice>(), &cache));
    PixelBuffer* image = NewBuffer(3, 2);
    // 3 x 2 pixels of 4 bytes make 24 bytes, set to 10 through 33, so none keeps the zero it was
    // created with.
    for (int i = 0; i < 24; ++i)
        image->pixels[i] = uint8_t(10 + i);
    CacheTexture* texture = nullptr;
    ASSERT_EQ(kVideoBufferSuccess, MetalTextureCacheCreateTextureFromImage(cache, image, MTLPixelFormatBGRA8Unorm, 3, 2, 0, &texture));
    const std::shared_ptr<MTLTexture> metal = CacheTextureGetMetalTexture(texture);
    ASSERT_NE(nullptr, metal);
    EXPECT_EQ(0u, CacheTextureGetName(texture)) << "no GL texture is made";
    EXPECT_EQ(image->pixels, metal->contents());
    EXPECT_EQ(24u, metal->length());
    EXPECT_EQ(3u, metal->width());
    EXPECT_EQ(2u, metal->height());
    EXPECT_EQ(uint32_t(MTLPixelFormatBGRA8Unorm), metal->pixelFormat());
    image->pixels[5] = 200;
    EXPECT_EQ(200, metal->contents()[5]) << "writes to the buffer are the texture's";

    // The buffer lives as long as the texture does, whoever released it first.
    VideoBufferRelease(image);
    // Deletes the cache texture, but metal still shares the MTLTexture, whose bytes hold the last
    // reference to the buffer. The reads below therefore still reach live memory.
    VideoBufferRelease(texture);
    EXPECT_EQ(200, metal->contents()[5]);
    EXPECT_EQ(10, metal->contents()[0]);
    VideoBufferRelease(cache);
}

TEST(MetalTextureCache, RefusesWhatItCannotWrap)
{
    TextureCache* metalCache = nullptr;
    ASSERT_EQ(kVideoBufferSuccess, MetalTextureCacheCreate(std::make_shared<MTLDevice>(), &metalCache));
    // Has neither device nor context. It lives on the stack, so it must not be passed to
    // VideoBufferRelease, which would delete it.
    TextureCache glCache;
    PixelBuffer* image = NewBuffer(4, 4);
    struct Row
    {
        const char* name;
        TextureCache* cache;
        PixelBuffer* image;
        uint32_t format;
        int width, height, plane;
    };
    // Each row spoils one argument of an otherwise valid call, so a failing row points at a single
    // check.
    const Row rows[] = {
        {"a GL cache", &glCache, image, MTLPixelFormatBGRA8Unorm, 4, 4, 0},
        {"no image", metalCache, nullptr, MTLPixelFormatBGRA8Unorm, 4, 4, 0},
        {"another size", metalCache, image, MTLPixelFormatBGRA8Unorm, 4, 2, 0},
        {"another plane", metalCache, image, MTLPixelFormatBGRA8Unorm, 4, 4, 1},
        {"a depth format", metalCache, image, MTLPixelFormatDepth32Float, 4, 4, 0},
    };
    for (const Row& row : rows)
    {
        CacheTexture* texture = reinterpret_cast<CacheTexture*>(1);
        EXPECT_EQ(kVideoBufferInvalidArgument, MetalTextureCacheCreateTextureFromImage(row.cache, row.image, row.format, row.width,
                                                                                       row.height, row.plane, &texture))
            << row.name;
        EXPECT_EQ(nullptr, texture) << row.name;
    }
    // And a GL texture is never made on a device's cache.
    CacheTexture* texture = reinterpret_cast<CacheTexture*>(1);
    // This cache has no context, so the call returns before it reaches any GL function and the
    // test can run without a GL context.
    EXPECT_EQ(kVideoBufferInvalidArgument,
              TextureCacheCreateTextureFromImage(metalCache, image, 0x0DE1, 0x1908, 4, 4, 0x80E1, 0x1401, 0, &texture));
    EXPECT_EQ(nullptr, texture);
    VideoBufferRelease(image);
    VideoBufferRelease(metalCache);
}
} // namespace
