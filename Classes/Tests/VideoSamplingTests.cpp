/*
 * Checks how video sample buffers become OpenGL ES textures through a texture cache. A
 * CMVideoSampling carries the cache, the current cache texture and its image from one call to the
 * next: it is initialised, fed samples, asked for its current texture, and freed. A cache needs
 * the display context that LaunchAndStart brings up, so a test that wants textures launches first,
 * and one test leaves that out on purpose. Buffers, samples and textures are reference counted,
 * and each test releases what it made.
 */
#include "Classes/Tests/ShellTestSupport.h"

#include <GLES2/gl2ext.h>
#include <cstring>

#include "Classes/Display/CMVideoSampling.h"
#include "Platform/VideoBufferKit/VideoBufferKit.h"

namespace
{
// A w × h BGRA buffer whose pixel i holds (b, g, r, a) = (i, 2i, 3i, 255 - i).
PixelBuffer* NumberedBuffer(int width, int height)
{
    // The caller owns the returned buffer and must release it. Pixel 7, the last of a 4 × 2
    // buffer, is (7, 14, 21, 248); values differ per pixel and channel, so a swapped channel or
    // misplaced row shows up. Beyond pixel 85 the red value 3i no longer fits a byte and wraps.
    PixelBuffer* buffer = MakeCVPixelBuffer(width, height);
    for (int i = 0; i < width * height; ++i)
    {
        const uint8_t pixel[4] = {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), uint8_t(255 - i)};
        memcpy(buffer->pixels + size_t(i) * 4, pixel, 4);
    }
    return buffer;
}

// The texture's pixels as RGBA, rows in upload order.
std::vector<uint8_t> ReadTexture(GLuint texture, int width, int height)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // Bytes stay in RGBA order here, so a buffer's third byte, red, comes back first.
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return rgba;
}

GLint TextureParameter(GLuint texture, GLenum parameter)
{
    // Parameters can be read only from the bound texture, so the current binding is saved and put
    // back, leaving the state under test alone.
    GLint saved = 0, value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    glBindTexture(GL_TEXTURE_2D, GLuint(saved));
    return value;
}
}

TEST_F(ShellTest, VideoSamplesBecomeTexturesOfTheirPixels)
{
    LaunchAndStart();
    CMVideoSampling sampling;
    InitVideoSampling(&sampling);
    ASSERT_NE(nullptr, sampling.cvTextureCache);
    EXPECT_EQ(0u, CurrentVideoSampleTexture(&sampling));

    // A texture of the test's own is bound beforehand, so that any binding left behind by
    // SampleVideoBuffer can be noticed.
    GLuint bound = 0;
    glGenTextures(1, &bound);
    glBindTexture(GL_TEXTURE_2D, bound);
    PixelBuffer* image = NumberedBuffer(4, 2);
    SampleBuffer* sample = SampleBufferCreateForImageBuffer(image);
    // The sample holds its own reference to the image, so the test's can go right away.
    VideoBufferRelease(image);
    int width = 0, height = 0;
    const uint64_t frame = SampleVideoBuffer(&sampling, sample, &width, &height);
    VideoBufferRelease(sample);
    ASSERT_NE(0u, frame);
    EXPECT_EQ(frame, CurrentVideoSampleTexture(&sampling));
    EXPECT_EQ(4, width);
    EXPECT_EQ(2, height);
    EXPECT_EQ(image, sampling.cvImageBuffer) << "the sample's image is kept";
    GLint stillBound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &stillBound);
    EXPECT_EQ(GLint(bound), stillBound) << "the caller's binding is put back";
    EXPECT_EQ(GL_LINEAR, TextureParameter(GLuint(frame), GL_TEXTURE_MAG_FILTER));
    EXPECT_EQ(GL_LINEAR, TextureParameter(GLuint(frame), GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(GL_CLAMP_TO_EDGE, TextureParameter(GLuint(frame), GL_TEXTURE_WRAP_S));
    EXPECT_EQ(GL_CLAMP_TO_EDGE, TextureParameter(GLuint(frame), GL_TEXTURE_WRAP_T));
    const std::vector<uint8_t> rgba = ReadTexture(GLuint(frame), 4, 2);
    for (int i = 0; i < 8; ++i)
    {
        // The buffer stored blue, green, red, so red is 3i: pixel 2 reads back as (6, 4, 2, 253).
        EXPECT_EQ(3 * i, rgba[size_t(i) * 4 + 0]) << i;
        EXPECT_EQ(2 * i, rgba[size_t(i) * 4 + 1]) << i;
        EXPECT_EQ(i, rgba[size_t(i) * 4 + 2]) << i;
        EXPECT_EQ(255 - i, rgba[size_t(i) * 4 + 3]) << i;
    }

    // A sample without an image makes no texture: the last frame's goes, the cache is flushed,
    // and the failure is printed.
    SampleBuffer* empty = SampleBufferCreateForImageBuffer(nullptr);
    EXPECT_EQ(0u, SampleVideoBuffer(&sampling, empty, &width, &height));
    VideoBufferRelease(empty);
    EXPECT_EQ(0, width);
    EXPECT_EQ(nullptr, sampling.cvTextureCacheTexture);
    EXPECT_EQ(0u, CurrentVideoSampleTexture(&sampling));
    // The old texture name is dead in OpenGL too, not merely forgotten by the sampling, so a
    // caller must not keep using a frame after the next sample.
    EXPECT_EQ(GL_FALSE, glIsTexture(GLuint(frame)));
    // One flush after two samples: the successful one did not flush.
    EXPECT_EQ(1u, sampling.cvTextureCache->flushCount);
    EXPECT_NE(std::string::npos, ConsoleText().find("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661"));

    // The next frame works again.
    image = NumberedBuffer(2, 2);
    sample = SampleBufferCreateForImageBuffer(image);
    VideoBufferRelease(image);
    // A failure leaves the cache in place, so sampling goes on without another InitVideoSampling.
    EXPECT_NE(0u, SampleVideoBuffer(&sampling, sample, &width, &height));
    VideoBufferRelease(sample);
    EXPECT_EQ(2, width);

    FreeVideoSampling(&sampling);
    EXPECT_EQ(nullptr, sampling.cvTextureCache);
    EXPECT_EQ(nullptr, sampling.cvTextureCacheTexture);
    EXPECT_EQ(nullptr, sampling.cvImageBuffer);
    // The second call meets the null fields checked above and has nothing left to release.
    FreeVideoSampling(&sampling);
    glDeleteTextures(1, &bound);
}

TEST_F(ShellTest, WithoutADisplayContextNoCacheIsMade)
{
    // LaunchAndStart is left out, so there is no display context and creating the cache fails.
    EXPECT_EQ(nullptr, MakeCVTextureCache());
    EXPECT_NE(std::string::npos, ConsoleText().find("Error at CVOpenGLESTextureCacheCreate: -6661"));
    CMVideoSampling sampling;
    InitVideoSampling(&sampling);
    // Starting at -1 makes the 0 below prove that the size is written even when no texture is
    // made.
    int width = -1, height = -1;
    EXPECT_EQ(0u, SampleVideoBuffer(&sampling, nullptr, &width, &height));
    EXPECT_EQ(0, width);
    FreeVideoSampling(&sampling);
}

TEST_F(ShellTest, CacheTexturesAnswerOnlyForTheSelectedAPI)
{
    LaunchAndStart();
    TextureCache* cache = MakeCVTextureCache();
    PixelBuffer* buffer = nullptr;
    // Two references come back, the texture as the result and the buffer through the last
    // argument, and each is released separately below.
    CacheTexture* texture = MakeCVTextureWithNewPixelBuffer(cache, 8, 4, &buffer);
    ASSERT_NE(nullptr, texture);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(8, buffer->width);
    EXPECT_TRUE(buffer->attributes.openGLESCompatible);
    EXPECT_FALSE(buffer->attributes.metalCompatible);
    EXPECT_TRUE(buffer->attributes.surfaceBacked);
    EXPECT_EQ(GetGLTextureFromCVTextureCache(texture), NativeTextureOfCVCacheTexture(texture));
    EXPECT_FALSE(IsCVTextureFlipped(texture));
    // The statement runs in a child process, so the failed assertion does not end the test run.
    // The pattern is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(GetMetalTextureFromCVTextureCache(texture), "ZolvaSelectedRenderingAPI\\(\\) == apiMetal");

    // An empty buffer cannot be made, so nothing is wrapped.
    PixelBuffer* none = nullptr;
    // A width of 0 fails before there is a buffer to hand out, so the out argument stays null and
    // nothing needs releasing.
    EXPECT_EQ(nullptr, MakeCVTextureWithNewPixelBuffer(cache, 0, 4, &none));
    EXPECT_EQ(nullptr, none);
    EXPECT_NE(std::string::npos, ConsoleText().find("Error at CVOpenGLESTextureCacheCreateTextureFromImage"));
    VideoBufferRelease(texture);
    VideoBufferRelease(buffer);
    VideoBufferRelease(cache);
}
