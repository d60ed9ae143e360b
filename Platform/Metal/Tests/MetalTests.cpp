/*
 * Runs the device layer on a headless GL context and compares texture bytes with values worked out
 * by hand. Textures are filled by clears, uploads, blits or a decoder, the command buffer is
 * committed and waited for, and the bytes are then read back in the interface's own layout. The
 * fixture's base class supplies the device and queue for the tests that draw; the first two tests
 * run without it, since they check the state before a device exists and plain lookups. Refusals
 * show as a null result or an unchanged texture, with the message taken from captured stderr.
 * Presenter, decoder and forced device are process-wide, so what one test installs must be gone
 * before the next.
 */
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <cstring>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/Tests/MetalDeviceTest.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Gives the tests short forms of create, run a pass and read back. Device and queue come from the
// base class, whose SetUp has to succeed before the helpers here can be called.
class MetalKit : public MetalDeviceTest
{
protected:
    // Returns whatever the device answers, null included, so that the refusal tests can pass
    // impossible sizes, level counts and sample counts through the same helper as the working
    // ones.
    std::shared_ptr<MTLTexture> NewTexture(uint32_t format, uint32_t width, uint32_t height, uint32_t type = MTLTextureType2D,
                                           uint32_t levels = 1, uint32_t samples = 1)
    {
        // The descriptor is asked for without mipmaps because the level count is set by hand just
        // below, where a test may also ask for more levels than the size allows.
        MTLTextureDescriptor descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(format, width, height, false);
        descriptor.textureType = type;
        descriptor.mipmapLevelCount = levels;
        descriptor.sampleCount = samples;
        return device->newTextureWithDescriptor(descriptor);
    }

    // One pass over a colour attachment with the given actions, committed and waited for.
    void RunPass(const std::shared_ptr<MTLTexture>& texture, uint32_t load, MTLClearColor clear = {},
                 uint32_t store = MTLStoreActionStore, const std::shared_ptr<MTLTexture>& resolve = nullptr)
    {
        // The pass encodes no draw: the load action, the store action and the resolve texture
        // alone decide what the attachments hold afterwards.
        MTLRenderPassDescriptor pass;
        pass.colorAttachments[0].texture = texture;
        pass.colorAttachments[0].loadAction = load;
        pass.colorAttachments[0].storeAction = store;
        pass.colorAttachments[0].clearColor = clear;
        pass.colorAttachments[0].resolveTexture = resolve;
        std::shared_ptr<MTLCommandBuffer> buffer = queue->commandBuffer();
        std::shared_ptr<MTLRenderCommandEncoder> encoder = buffer->renderCommandEncoderWithDescriptor(pass);
        // ASSERT leaves this helper and not the test that called it, so after a failure here the
        // caller still goes on to its own comparisons.
        ASSERT_NE(nullptr, encoder);
        // Encoding has to end before the commit, and the wait has to come after it; a caller may
        // read the texture as soon as this helper returns.
        encoder->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
    }

    // Reads one level of one slice into tightly packed rows. The caller passes the size of that
    // level, not of the texture: level 1 of a 4 x 4 texture is read as 2 x 2.
    static Bytes Read(const MTLTexture& texture, uint32_t width, uint32_t height, uint32_t level = 0, uint32_t slice = 0)
    {
        const size_t rowBytes = size_t(width) * MTLPixelFormatBytesPerPixel(texture.pixelFormat());
        // The buffer starts as 0xCD so that bytes the read leaves untouched differ from the zeros
        // and colours the tests expect.
        Bytes bytes(rowBytes * height, 0xCD);
        texture.getBytes(bytes.data(), rowBytes, 0, MTLRegionMake2D(0, 0, width, height), level, slice);
        return bytes;
    }

    // Builds the expected image of one uniform colour; count is width times height, for example 6
    // for a 3 x 2 texture.
    static Bytes Repeat(const Bytes& texel, size_t count)
    {
        Bytes bytes;
        for (size_t i = 0; i < count; ++i)
            bytes.insert(bytes.end(), texel.begin(), texel.end());
        return bytes;
    }
};

// A plain TEST without the fixture, because the fixture's SetUp would force a default device and
// hide the two null cases at the start.
TEST(MetalKitDevice, TheDefaultDeviceNeedsAFactoryAContextAndTheExtensions)
{
    EXPECT_EQ(nullptr, MTLCreateSystemDefaultDevice()) << "no factory";
    // A factory that is installed but yields no context must count the same as having no factory.
    MTLSetContextFactory([] { return std::unique_ptr<MTLGLContext>(); });
    EXPECT_EQ(nullptr, MTLCreateSystemDefaultDevice()) << "no context";
    MTLForceSystemDefaultDevice(true);
    std::shared_ptr<MTLDevice> device = MTLCreateSystemDefaultDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_FALSE(device->name().empty());
    // The local pointer keeps the first device alive, so a second call has to hand out the same
    // object and not a new one.
    EXPECT_EQ(device, MTLCreateSystemDefaultDevice()) << "one device while it lives";
    MTLForceSystemDefaultDevice(false);
    // The local pointer still holds the old device here, yet with the forcing switched off the
    // call must answer null again.
    EXPECT_EQ(nullptr, MTLCreateSystemDefaultDevice());

    struct Row
    {
        int major, minor;
        const char* extensions;
        bool supported;
    };
    // Version 3.1 with GL_EXT_buffer_storage is the least that passes: row two lacks the other two
    // extensions and is still supported. Row three fails by version and row four by the missing
    // extension. The last row holds the needed name only as the start of a longer word, which a
    // plain substring search would accept.
    const Row rows[] = {
        {3, 2, "GL_KHR_debug GL_EXT_buffer_storage GL_OES_stencil8", true},
        {3, 1, "GL_EXT_buffer_storage", true},
        {3, 0, "GL_EXT_buffer_storage", false},
        {3, 2, "GL_KHR_debug GL_OES_stencil8", false},
        {3, 2, "GL_EXT_buffer_storage_more", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.supported, MTLContextSupportsLayer(row.major, row.minor, row.extensions)) << row.extensions;
}

TEST(MetalKitDevice, TheFrameworkBundleAnswersItsFourteenDescriptorClasses)
{
    const char* const names[] = {"MTLDepthStencilDescriptor",
                                 "MTLStencilDescriptor",
                                 "MTLRenderPipelineDescriptor",
                                 "MTLRenderPipelineColorAttachmentDescriptor",
                                 "MTLRenderPassDescriptor",
                                 "MTLRenderPassAttachmentDescriptor",
                                 "MTLRenderPassColorAttachmentDescriptor",
                                 "MTLRenderPassDepthAttachmentDescriptor",
                                 "MTLRenderPassStencilAttachmentDescriptor",
                                 "MTLSamplerDescriptor",
                                 "MTLVertexDescriptor",
                                 "MTLVertexAttributeDescriptor",
                                 "MTLVertexBufferLayoutDescriptor",
                                 "MTLTextureDescriptor"};
    for (const char* name : names)
    {
        const MTLClass* c = MTLGetFrameworkBundle().classNamed(name);
        ASSERT_NE(nullptr, c) << name;
        EXPECT_STREQ(name, c->name());
    }
    // Names must match exactly: a change of case or one extra letter at the end finds nothing, and
    // neither does MTLBuffer, which is not among the descriptor classes above.
    for (const char* name : {"MTLBuffer", "", "mtltexturedescriptor", "MTLTextureDescriptorX"})
        EXPECT_EQ(nullptr, MTLGetFrameworkBundle().classNamed(name)) << name;
}

TEST_F(MetalKit, ClearsAndLoadsReadBackInEveryRenderTargetFormat)
{
    // Red 1, green 0, blue 0.25, alpha 1: exact in every format, and red and blue tell a swap.
    struct Row
    {
        uint32_t format;
        Bytes texel;
    };
    // Bytes are in memory order, low byte first. In BGRA8 the blue is 0.25 * 255 = 63.75, stored
    // as 0x40, and 0x89 once encoded as sRGB. B5G6R5 reads 0xF808: red 31 in the top five bits,
    // blue 7.75 rounded to 8 in the lowest. RGB10A2 reads 0xD00003FF: red 1023 at the bottom, blue
    // 256 from bit 20, alpha 3 at the top. The integer formats take 1.0 as 1 and 0.25 as 0.
    const Row rows[] = {
        {MTLPixelFormatBGRA8Unorm, {0x40, 0x00, 0xFF, 0xFF}},
        {MTLPixelFormatBGRA8Unorm_sRGB, {0x89, 0x00, 0xFF, 0xFF}},
        {MTLPixelFormatRGBA8Unorm, {0xFF, 0x00, 0x40, 0xFF}},
        {MTLPixelFormatRGBA8Unorm_sRGB, {0xFF, 0x00, 0x89, 0xFF}},
        {MTLPixelFormatRGBA16Float, {0x00, 0x3C, 0x00, 0x00, 0x00, 0x34, 0x00, 0x3C}},
        {MTLPixelFormatB5G6R5Unorm, {0x08, 0xF8}},
        {MTLPixelFormatABGR4Unorm, {0x4F, 0xF0}},
        {MTLPixelFormatA1BGR5Unorm, {0x11, 0xF8}},
        {MTLPixelFormatRGB10A2Unorm, {0xFF, 0x03, 0x00, 0xD0}},
        {MTLPixelFormatRG11B10Float, {0xC0, 0x03, 0x00, 0x68}},
        {MTLPixelFormatRGBA32Float, {0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0x80, 0x3E, 0, 0, 0x80, 0x3F}},
        {MTLPixelFormatRG32Float, {0, 0, 0x80, 0x3F, 0, 0, 0, 0}},
        {MTLPixelFormatRG16Float, {0x00, 0x3C, 0x00, 0x00}},
        {MTLPixelFormatR32Float, {0, 0, 0x80, 0x3F}},
        {MTLPixelFormatR16Float, {0x00, 0x3C}},
        {MTLPixelFormatR8Unorm, {0xFF}},
        {MTLPixelFormatR8Unorm_sRGB, {0xFF}},
        {MTLPixelFormatRGBA32Uint, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {MTLPixelFormatRG32Uint, {1, 0, 0, 0, 0, 0, 0, 0}},
        {MTLPixelFormatR32Uint, {1, 0, 0, 0}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.format);
        // Three texels across give the R8 formats rows of 3 bytes and the 16-bit ones rows of 6,
        // neither a multiple of GL's default row alignment of four.
        std::shared_ptr<MTLTexture> texture = NewTexture(row.format, 3, 2);
        ASSERT_NE(nullptr, texture);
        // Stops on a texel of the wrong length, since Repeat would otherwise build an image of
        // another size than the one read back.
        ASSERT_EQ(row.texel.size(), MTLPixelFormatBytesPerPixel(row.format));
        RunPass(texture, MTLLoadActionClear, {1.0, 0.0, 0.25, 1.0});
        EXPECT_EQ(Repeat(row.texel, 6), Read(*texture, 3, 2)) << "cleared";
        // The second pass carries a different clear colour, green with alpha 0, so a load that
        // cleared by mistake would change the bytes.
        RunPass(texture, MTLLoadActionLoad, {0.0, 1.0, 0.0, 0.0});
        EXPECT_EQ(Repeat(row.texel, 6), Read(*texture, 3, 2)) << "loaded, not cleared";
    }
}

TEST_F(MetalKit, UploadsReadBackRowZeroFirstInTheInterfacesLayout)
{
    struct Row
    {
        uint32_t format;
        uint32_t type;
        uint32_t slice;
    };
    // The cube row uploads to slice 3, so the slice has to reach both the upload and the read; the
    // other rows vary the texel from 1 to 16 bytes.
    const Row rows[] = {
        {MTLPixelFormatRGBA8Unorm, MTLTextureType2D, 0},
        {MTLPixelFormatBGRA8Unorm, MTLTextureType2D, 0},
        {MTLPixelFormatB5G6R5Unorm, MTLTextureType2D, 0},
        {MTLPixelFormatRGBA32Float, MTLTextureType2D, 0},
        {MTLPixelFormatA8Unorm, MTLTextureType2D, 0},
        {MTLPixelFormatRGBA8Unorm, MTLTextureTypeCube, 3},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.format);
        const uint32_t size = 4, pixel = MTLPixelFormatBytesPerPixel(row.format);
        std::shared_ptr<MTLTexture> texture = NewTexture(row.format, size, size, row.type, 2);
        ASSERT_NE(nullptr, texture);
        // Level 1 (2 x 2) from rows padded to 32 bytes.
        Bytes source(32 * 2);
        // The factor 7 shares no divisor with 256, so the 64 source bytes are all different and a
        // wrong row or a shifted start cannot match by chance.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint8_t(i * 7 + 1);
        texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 1, row.slice, source.data(), 32, 0);
        Bytes expected;
        // Keeps the used part of each 32-byte row. For RGBA8 that is 2 * 4 = 8 bytes and the other
        // 24 are padding; for RGBA32Float two texels fill the row completely.
        for (size_t y = 0; y < 2; ++y)
            expected.insert(expected.end(), source.begin() + y * 32, source.begin() + y * 32 + 2 * pixel);
        EXPECT_EQ(expected, Read(*texture, 2, 2, 1, row.slice));

        // A sub-region lands at its origin, counted from the first row.
        Bytes full(size_t(size) * size * pixel, 0);
        // Level 0 is set to zero first, so the bytes around the small region below have a known
        // value.
        texture->replaceRegion(MTLRegionMake2D(0, 0, size, size), 0, row.slice, full.data(), size * pixel, 0);
        const Bytes texel(pixel, 0x5A);
        texture->replaceRegion(MTLRegionMake2D(2, 1, 1, 1), 0, row.slice, texel.data(), pixel, 0);
        // The region starts at x = 2, y = 1, which is texel 1 * 4 + 2 = 6, or byte 24 in a
        // four-byte format. Counting rows from the bottom would put it in another row.
        std::copy(texel.begin(), texel.end(), full.begin() + (1 * size + 2) * pixel);
        EXPECT_EQ(full, Read(*texture, size, size, 0, row.slice));
    }
}

TEST_F(MetalKit, RegionsOutsideTheLevelAreRefused)
{
    std::shared_ptr<MTLTexture> texture = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2);
    const Bytes zero(16, 0), ones(64, 0xFF);
    texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, zero.data(), 8);
    testing::internal::CaptureStderr();
    // Three ways to be out of range: x 1 plus width 2 passes the width of 2; level 1 does not
    // exist in a texture of one level; and rows of 4 bytes are shorter than the 2 * 4 = 8 that the
    // region needs.
    texture->replaceRegion(MTLRegionMake2D(1, 0, 2, 2), 0, ones.data(), 8);
    texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 1, ones.data(), 8);
    texture->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, ones.data(), 4);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("Metal: replaceRegion refused")) << log;
    // The log check needs just one message, so it is this read that shows none of the three calls
    // wrote its 0xFF bytes.
    EXPECT_EQ(zero, Read(*texture, 2, 2));

    // Each descriptor breaks one rule: the format 7777, a width of zero, three levels where 2 x 2
    // has two, four samples on a type that is not multisampled, and a cube whose faces are not
    // square. The captured text is dropped; only the null results count.
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, NewTexture(7777, 2, 2));
    EXPECT_EQ(nullptr, NewTexture(MTLPixelFormatRGBA8Unorm, 0, 2));
    EXPECT_EQ(nullptr, NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2, MTLTextureType2D, 3));
    EXPECT_EQ(nullptr, NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2, MTLTextureType2D, 1, 4));
    EXPECT_EQ(nullptr, NewTexture(MTLPixelFormatRGBA8Unorm, 4, 2, MTLTextureTypeCube));
    testing::internal::GetCapturedStderr();
}

TEST_F(MetalKit, AFourSamplePassResolvesIntoItsResolveTexture)
{
    std::shared_ptr<MTLTexture> multisampled = NewTexture(MTLPixelFormatBGRA8Unorm, 4, 4, MTLTextureType2DMultisample, 1, 4);
    std::shared_ptr<MTLTexture> resolved = NewTexture(MTLPixelFormatBGRA8Unorm, 4, 4);
    ASSERT_NE(nullptr, multisampled);
    ASSERT_NE(nullptr, resolved);
    EXPECT_EQ(4u, multisampled->sampleCount());
    // All four samples of a pixel hold the cleared cyan, so the resolve averages equal values and
    // the result is exact. Red is the zero channel, which in BGRA must come back as the third
    // byte.
    RunPass(multisampled, MTLLoadActionClear, {0.0, 1.0, 1.0, 1.0}, MTLStoreActionMultisampleResolve, resolved);
    EXPECT_EQ(Repeat({0xFF, 0xFF, 0x00, 0xFF}, 16), Read(*resolved, 4, 4));
}

TEST_F(MetalKit, MipmapsAreGeneratedAndTexturesCopied)
{
    std::shared_ptr<MTLTexture> texture = NewTexture(MTLPixelFormatRGBA8Unorm, 4, 4, MTLTextureType2D, 3);
    // A uniform image keeps its values when averaged, so the smaller levels can be compared
    // exactly, whatever filter builds them.
    const Bytes level0 = Repeat({10, 20, 30, 40}, 16);
    texture->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, level0.data(), 16);
    std::shared_ptr<MTLCommandBuffer> buffer = queue->commandBuffer();
    std::shared_ptr<MTLBlitCommandEncoder> blit = buffer->blitCommandEncoder();
    ASSERT_NE(nullptr, blit);
    // Levels 1 and 2 were not uploaded, so the copy below, which reads level 1, depends on this
    // call being encoded first.
    blit->generateMipmapsForTexture(texture);

    std::shared_ptr<MTLTexture> copy = NewTexture(MTLPixelFormatRGBA8Unorm, 3, 3);
    const Bytes zero(36, 0);
    copy->replaceRegion(MTLRegionMake2D(0, 0, 3, 3), 0, zero.data(), 12);
    // Takes the 2 x 1 top row of level 1 and puts it at x = 1, y = 2 of the 3 x 3 texture, with
    // its right end on the last column.
    blit->copyFromTexture(texture, 0, 1, {0, 0, 0}, {2, 1, 1}, copy, 0, 0, {1, 2, 0});
    blit->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();

    EXPECT_EQ(Repeat({10, 20, 30, 40}, 4), Read(*texture, 2, 2, 1));
    EXPECT_EQ(Repeat({10, 20, 30, 40}, 1), Read(*texture, 1, 1, 2));
    Bytes expected = zero;
    // The copied texels are number 2 * 3 + 1 = 7 and 8, so bytes 28 to 35 change and the others
    // stay zero.
    for (size_t x = 1; x < 3; ++x)
        std::copy_n(level0.begin(), 4, expected.begin() + (2 * 3 + x) * 4);
    EXPECT_EQ(expected, Read(*copy, 3, 3));
}

TEST_F(MetalKit, ACompletedHandlerRunsOnceAfterItsWork)
{
    std::shared_ptr<MTLTexture> texture = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2);
    std::shared_ptr<MTLCommandBuffer> buffer = queue->commandBuffer();
    MTLRenderPassDescriptor pass;
    pass.colorAttachments[0].texture = texture;
    pass.colorAttachments[0].loadAction = MTLLoadActionClear;
    pass.colorAttachments[0].storeAction = MTLStoreActionStore;
    pass.colorAttachments[0].clearColor = {0.0, 0.0, 1.0, 1.0};
    buffer->renderCommandEncoderWithDescriptor(pass)->endEncoding();
    int runs = 0;
    Bytes seen;
    // The handler captures the test's locals by reference, so it has to run before the test ends;
    // the wait below makes sure of that. Reading the texture inside it shows that the clear is
    // finished by then, and not merely submitted.
    buffer->addCompletedHandler([&](MTLCommandBuffer* completed) {
        ++runs;
        EXPECT_EQ(buffer.get(), completed);
        seen = Read(*texture, 2, 2);
    });
    EXPECT_EQ(uint32_t(MTLCommandBufferStatusNotEnqueued), buffer->status());
    buffer->commit();
    buffer->waitUntilCompleted();
    EXPECT_EQ(uint32_t(MTLCommandBufferStatusCompleted), buffer->status());
    EXPECT_EQ(1, runs);
    EXPECT_EQ(Repeat({0, 0, 0xFF, 0xFF}, 4), seen);

    // Later polls and waits run it no more.
    std::shared_ptr<MTLCommandBuffer> next = queue->commandBuffer();
    next->commit();
    next->waitUntilCompleted();
    // Waits a second time on the finished buffer, after another buffer has gone through the queue;
    // neither may call the handler again.
    buffer->waitUntilCompleted();
    EXPECT_EQ(1, runs);

    testing::internal::CaptureStderr();
    // Once the buffer is committed, a new handler and a second commit are both turned down with a
    // message, and the count stays at 1.
    buffer->addCompletedHandler([&](MTLCommandBuffer*) { ++runs; });
    buffer->commit();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("after the commit is refused")) << log;
    EXPECT_NE(std::string::npos, log.find("committed only once")) << log;
    EXPECT_EQ(1, runs);
}

TEST_F(MetalKit, APresentedDrawableReachesThePresenterFlipped)
{
    Bytes presented;
    uint32_t presentedWidth = 0, presentedHeight = 0;
    // Stands in for the window: it copies the framebuffer it is given as RGBA. It refers to this
    // test's locals, and the fixture's TearDown uninstalls it, so a later test does not call it.
    MTLSetPresenter([&](uint32_t framebuffer, uint32_t width, uint32_t height) {
        presentedWidth = width;
        presentedHeight = height;
        presented.assign(size_t(width) * height * 4, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, presented.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    });
    CAMetalLayer layer;
    layer.device = device;
    layer.pixelFormat = MTLPixelFormatBGRA8Unorm;
    layer.drawableWidth = 2;
    layer.drawableHeight = 3;
    std::shared_ptr<CAMetalDrawable> drawable = layer.nextDrawable();
    ASSERT_NE(nullptr, drawable);
    ASSERT_NE(nullptr, drawable->texture());
    // The second drawable is a temporary, while the first is still held, so the layer has to give
    // the second another texture.
    EXPECT_NE(drawable->texture(), layer.nextDrawable()->texture()) << "a held drawable's texture is not handed out";
    // Top row red, then green, then blue (BGRA bytes).
    const Bytes rows = {0, 0, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    drawable->texture()->replaceRegion(MTLRegionMake2D(0, 0, 2, 3), 0, rows.data(), 8);

    std::shared_ptr<MTLCommandBuffer> buffer = queue->commandBuffer();
    // Only notes the drawable; the presenter must not run before the commit.
    buffer->presentDrawable(drawable);
    EXPECT_TRUE(presented.empty()) << "presents wait for the commit";
    buffer->commit();
    buffer->waitUntilCompleted();
    ASSERT_EQ(2u, presentedWidth);
    ASSERT_EQ(3u, presentedHeight);
    // GL's first row is the bottom of the picture; in RGBA the bytes of the blue row read as the
    // red row's in BGRA.
    const Bytes flipped = {0, 0, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    EXPECT_EQ(flipped, presented);
    EXPECT_EQ(drawable->texture(), MTLLastPresentedTexture());
    EXPECT_EQ(rows, Read(*MTLLastPresentedTexture(), 2, 3)) << "kept in the interface's layout";
    ASSERT_EQ(1u, buffer->presentedDrawables().size());
    EXPECT_TRUE(buffer->committed());

    // Two separate failures are imitated: first a drawable that exists but has no texture, then no
    // drawable at all. Callers have to test for both.
    layer.SetDrawableTexturesAvailable(false);
    ASSERT_NE(nullptr, layer.nextDrawable());
    EXPECT_EQ(nullptr, layer.nextDrawable()->texture());
    layer.SetDrawablesAvailable(false);
    EXPECT_EQ(nullptr, layer.nextDrawable());
}

TEST_F(MetalKit, BuffersAreSharedMemoryAndTexturesOverHostMemoryUpload)
{
    EXPECT_EQ(nullptr, device->newBufferWithLength(0, 0));
    const float values[3] = {1, 2, 3};
    std::shared_ptr<MTLBuffer> buffer = device->newBufferWithBytes(values, sizeof(values), 0);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(sizeof(values), buffer->length());
    EXPECT_EQ(0, memcmp(values, buffer->contents(), sizeof(values)));
    buffer->contents()[0] = 9;

    // A texture over host memory shows its current bytes whenever it is used.
    MTLTextureDescriptor descriptor = MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormatBGRA8Unorm, 2, 1, false);
    // The array form of the deleter is needed because the memory comes from new[]; the parentheses
    // set the eight bytes to zero.
    std::shared_ptr<uint8_t> bytes(new uint8_t[8](), std::default_delete<uint8_t[]>());
    MTLTexture texture(descriptor, bytes, 8);
    // Written after the texture was made, so the read sees it only if the bytes are taken at use
    // and not at construction. Byte 2 is the red of the first BGRA texel.
    bytes.get()[2] = 200;
    EXPECT_EQ(bytes.get(), texture.contents());
    EXPECT_EQ(Bytes({0, 0, 200, 0, 0, 0, 0, 0}), Read(texture, 2, 1));
    bytes.get()[4] = 7;
    // Drops the test's own share of the memory. The read after it works only because the texture
    // keeps a share too.
    bytes.reset();
    EXPECT_EQ(Bytes({0, 0, 200, 0, 7, 0, 0, 0}), Read(texture, 2, 1));
}

TEST_F(MetalKit, DepthAndItsStencilPairClearInOnePass)
{
    std::shared_ptr<MTLTexture> color = NewTexture(MTLPixelFormatRGBA8Unorm, 2, 2);
    std::shared_ptr<MTLTexture> depth = NewTexture(MTLPixelFormatDepth32Float, 2, 2);
    std::shared_ptr<MTLTexture> stencil = NewTexture(MTLPixelFormatStencil8, 2, 2);
    std::shared_ptr<MTLTexture> stray = NewTexture(MTLPixelFormatStencil8, 2, 2);
    ASSERT_NE(nullptr, stencil);
    // The first round uses the stencil texture created straight after the depth texture, the
    // second an extra one of the same size and format. Only the extra one is expected to be
    // reported, so matching size and format is not enough to form a pair.
    for (const auto& [partner, error] : {std::make_pair(stencil, false), std::make_pair(stray, true)})
    {
        MTLRenderPassDescriptor pass;
        pass.colorAttachments[0].texture = color;
        pass.colorAttachments[0].loadAction = MTLLoadActionClear;
        pass.depthAttachment.texture = depth;
        pass.depthAttachment.loadAction = MTLLoadActionClear;
        pass.stencilAttachment.texture = partner;
        pass.stencilAttachment.loadAction = MTLLoadActionClear;
        testing::internal::CaptureStderr();
        std::shared_ptr<MTLCommandBuffer> buffer = queue->commandBuffer();
        std::shared_ptr<MTLRenderCommandEncoder> encoder = buffer->renderCommandEncoderWithDescriptor(pass);
        // An encoder is expected in both rounds: the wrong partner leads to a message, not to a
        // null encoder.
        ASSERT_NE(nullptr, encoder);
        encoder->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(error, log.find("not made beside the pass's depth attachment") != std::string::npos) << log;
        EXPECT_EQ(std::string::npos, log.find("complete framebuffer")) << log;
    }
}
TEST_F(MetalKit, PVRTCLevelsGoThroughTheInstalledDecoder)
{
    std::shared_ptr<MTLTexture> texture = NewTexture(MTLPixelFormatPVRTC_RGBA_4BPP, 8, 8);
    ASSERT_NE(nullptr, texture);
    // At 4 bits per pixel, 8 x 8 texels take 64 * 4 / 8 = 32 bytes.
    const Bytes blocks(32, 0x11);
    testing::internal::CaptureStderr();
    texture->replaceRegion(MTLRegionMake2D(0, 0, 8, 8), 0, 0, blocks.data(), 0, 0);
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("needs the decoder"));

    std::vector<uint32_t> decoded;
    // Records its arguments to show that the level's size and the source pointer arrive unchanged,
    // then fills the destination with four bytes per texel, the layout the layer takes from a
    // decoder.
    MTLSetPVRTCDecoder([&](uint32_t format, uint32_t width, uint32_t height, const void* source, uint8_t* destination) {
        decoded = {format, width, height, *static_cast<const uint8_t*>(source)};
        for (uint32_t i = 0; i < width * height; ++i)
            std::copy_n(Bytes{1, 2, 3, 4}.begin(), 4, destination + i * 4);
        return true;
    });
    texture->replaceRegion(MTLRegionMake2D(0, 0, 8, 8), 0, 0, blocks.data(), 0, 0);
    // The decoder is process-wide and refers to a local vector, so it is removed before the test
    // can end.
    MTLSetPVRTCDecoder(nullptr);
    EXPECT_EQ(std::vector<uint32_t>({MTLPixelFormatPVRTC_RGBA_4BPP, 8, 8, 0x11}), decoded);
    // The texture reads back as decoded four-byte texels in rows of 8 * 4 = 32 bytes. The Read
    // helper is not used, because it sizes rows from the bytes per pixel of the format, and this
    // one is compressed in blocks.
    Bytes read(8 * 8 * 4);
    texture->getBytes(read.data(), 32, MTLRegionMake2D(0, 0, 8, 8), 0);
    EXPECT_EQ(Repeat({1, 2, 3, 4}, 64), read);
}
} // namespace
