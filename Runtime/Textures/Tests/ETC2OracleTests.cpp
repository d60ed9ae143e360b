// Mesa's OpenGL ES 3 decodes the ETC2 formats itself: random blocks are uploaded, every texel is
// fetched into an RGBA8 framebuffer and read back, and our decoder must give the same bytes.
#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "Runtime/GraphicsDevice/Tests/MesaTestContext.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Needs no vertex buffer. Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), one triangle
// that covers the whole viewport.
const char* const kVertexShader =
    "#version 300 es\n"
    "void main() { gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1), 0.0, 1.0); }\n";
// texelFetch takes whole texel coordinates and does no filtering, so each fragment copies the
// texel at its own position. This holds only while the viewport has the size of the texture.
const char* const kFragmentShader =
    "#version 300 es\n"
    "precision highp float;\n"
    "uniform highp sampler2D tex;\n"
    "out vec4 color;\n"
    "void main() { color = texelFetch(tex, ivec2(gl_FragCoord.xy), 0); }\n";

// Keeps one GL context, program and vertex array for the length of a test. SetUp must have started
// the context before DecodeWithDriver makes its GL calls, and TearDown releases the objects while
// that context still exists.
class ETC2Oracle : public testing::Test
{
protected:
    void SetUp() override
    {
        // Without a context no GL call may follow, so the names stay 0 and TearDown skips their
        // deletion.
        if (!m_Mesa.Start())
            return;
        m_Program = glCreateProgram();
        for (auto [type, text] : {std::pair{GLenum(GL_VERTEX_SHADER), kVertexShader}, std::pair{GLenum(GL_FRAGMENT_SHADER), kFragmentShader}})
        {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            GLint compiled = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
            ASSERT_TRUE(compiled);
            glAttachShader(m_Program, shader);
            // Only marks the shader for deletion; it lives on while attached and goes away with
            // the program.
            glDeleteShader(shader);
        }
        glLinkProgram(m_Program);
        GLint linked = 0;
        glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
        ASSERT_TRUE(linked);
        // Has no attributes enabled, because the vertex shader works from gl_VertexID alone.
        glGenVertexArrays(1, &m_VertexArray);
    }

    void TearDown() override
    {
        // The deletions need a living context, so they come before Destroy.
        if (m_Mesa.GetContext().IsCreated())
        {
            glDeleteVertexArrays(1, &m_VertexArray);
            glDeleteProgram(m_Program);
        }
        m_Mesa.Destroy();
    }

    // The driver's texels of a compressed image, row 0 first.
    std::vector<uint8_t> DecodeWithDriver(GLenum internalFormat, int width, int height, const std::vector<uint8_t>& blocks)
    {
        GLuint texture = 0, target = 0, framebuffer = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The byte count must be exactly what GL computes for this format and size; otherwise GL
        // raises an error, which the glGetError check below reports.
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GLsizei(blocks.size()), blocks.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The texture has a single level. Together with the filters above, which don't use
        // mipmaps, this makes it complete; an incomplete texture would not give its texels to the
        // shader.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), glCheckFramebufferStatus(GL_FRAMEBUFFER));

        glViewport(0, 0, width, height);
        // Blending would mix texels whose alpha is below 255 with the old framebuffer contents.
        glDisable(GL_BLEND);
        glUseProgram(m_Program);
        glActiveTexture(GL_TEXTURE0);
        // Creating the target replaced the texture binding, so the compressed texture has to be
        // bound again before the draw.
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1i(glGetUniformLocation(m_Program, "tex"), 0);
        glBindVertexArray(m_VertexArray);
        glDrawArrays(GL_TRIANGLES, 0, 3);

        std::vector<uint8_t> pixels(size_t(width * height * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Fragment row 0 fetched texel row 0, and reading starts at that same row, so no vertical
        // flip is needed before comparing.
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &target);
        glDeleteTextures(1, &texture);
        return pixels;
    }

    MesaTestContext m_Mesa;
    GLuint m_Program = 0;
    GLuint m_VertexArray = 0;
};

TEST_F(ETC2Oracle, RandomBlocksDecodeAsTheDriverDecodesThem)
{
    struct FormatCase
    {
        int32_t format;
        GLenum internalFormat;
    };
    // Pairs the engine's format with the GL format of the same block layout. A wrong pair would
    // compare two different decodings of the same bytes.
    const FormatCase cases[] = {
        {kTexFormatETC2_RGB, GL_COMPRESSED_RGB8_ETC2},
        {kTexFormatETC2_RGBA1, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2},
        {kTexFormatETC2_RGBA8, GL_COMPRESSED_RGBA8_ETC2_EAC},
    };
    // 64 x 64 pixels: 256 random blocks per format, which reach every mode many times.
    const int width = 64, height = 64;
    // The fixed seed makes a mismatch repeatable. The generator runs on from format to format, so
    // they do not get the same blocks.
    std::mt19937 random(2024);
    for (const FormatCase& c : cases)
    {
        // 256 blocks take 2048 bytes at 8 bytes each and 4096 bytes for ETC2_RGBA8 at 16.
        std::vector<uint8_t> blocks(size_t(CalculateImageSize(width, height, c.format)));
        for (uint8_t& byte : blocks)
            byte = uint8_t(random());
        const std::vector<uint8_t> expected = DecodeWithDriver(c.internalFormat, width, height, blocks);
        std::vector<uint8_t> decoded(expected.size());
        ASSERT_TRUE(DecompressPVRTC(c.format, width, height, blocks.data(), width, height, decoded.data()));
        // Counts differing pixels, not channels: the break below leaves a pixel at its first bad
        // channel, and the scan of a format ends after ten such pixels so that the output stays
        // readable.
        int mismatches = 0;
        for (size_t i = 0; i < decoded.size() && mismatches < 10; i += 4)
        {
            for (int channel = 0; channel < 4; ++channel)
            {
                if (decoded[i + channel] != expected[i + channel])
                {
                    ADD_FAILURE() << "format " << c.format << " pixel " << (i / 4) % width << "," << (i / 4) / width << " channel " << channel
                                  << ": " << int(decoded[i + channel]) << " against the driver's " << int(expected[i + channel]);
                    ++mismatches;
                    break;
                }
            }
        }
    }
}
}
