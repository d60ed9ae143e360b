/*
 * Runs a crowd of bouncing sprites through raw OpenGL ES calls. Open decodes the PNG, creates the
 * window, program, texture and index list, and scatters the sprites. A frame is then Move, which
 * rewrites the vertices on the CPU, Draw, which uploads them whole and issues indexed draws, and
 * Swap if this class is to show the result. Draw relies on the program, texture, vertex array and
 * array buffer that Open leaves bound, so other code on this context must restore them.
 */
#include "Platform/UIKit/Benchmarks/BunnyFill.h"

#include <GLES2/gl2ext.h>
#include <SDL.h>
#include <png.h>

#include <algorithm>

namespace
{
struct Bunny
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the opaque texels' bounds, x1 and y1 past the last
};

// Decodes to tightly packed RGBA rows and finds the box around the texels whose alpha is not zero.
// False if the file cannot be read or no such texel exists.
bool LoadBunny(Bunny& bunny)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, ZOLVA_BUNNY_PNG))
        return false;
    // Set between the two read calls: it asks libpng to convert to four bytes a texel, and
    // PNG_IMAGE_SIZE below is computed from it.
    image.format = PNG_FORMAT_RGBA;
    bunny.width = int(image.width);
    bunny.height = int(image.height);
    bunny.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bunny.rgba.data(), 0, nullptr))
        return false;
    // The box starts inside out, so the first opaque texel sets all four sides. A lone one at (5,
    // 7) gives x0 = 5, x1 = 6, y0 = 7, y1 = 8; with none, x1 stays 0 and the final test fails.
    bunny.x0 = bunny.width;
    bunny.y0 = bunny.height;
    for (int y = 0; y < bunny.height; ++y)
    {
        for (int x = 0; x < bunny.width; ++x)
        {
            if (bunny.rgba[size_t(y * bunny.width + x) * 4 + 3] == 0)
                continue;
            bunny.x0 = std::min(bunny.x0, x);
            bunny.y0 = std::min(bunny.y0, y);
            bunny.x1 = std::max(bunny.x1, x + 1);
            bunny.y1 = std::max(bunny.y1, y + 1);
        }
    }
    return bunny.x1 > bunny.x0;
}

GLuint Compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Positions are in pixels from the window's top left. With scale.x = 2/640, x = 320 lands at 0 in
// clip space; y = 0 lands at 1, the top edge.
const char* const kVertexShader = "#version 300 es\n"
                                  "in vec2 position; in mediump vec2 uv; in lowp vec4 colour;\n"
                                  "out mediump vec2 v_uv; out lowp vec4 v_colour; uniform vec2 scale;\n"
                                  "void main() { gl_Position = vec4(position.x * scale.x - 1.0, 1.0 - position.y * scale.y, 0.0, 1.0);\n"
                                  "  v_uv = uv; v_colour = colour; }\n";
const char* const kFragmentShader = "#version 300 es\n"
                                    "precision mediump float; uniform lowp sampler2D tex;\n"
                                    "in mediump vec2 v_uv; in lowp vec4 v_colour; out vec4 colour;\n"
                                    "void main() { colour = texture(tex, v_uv) * v_colour; }\n";

// Quads in one 16-bit index list.
const int kQuadsPerList = 16383;
} // namespace

BunnyFill::~BunnyFill()
{
    Close();
}

// Always returns false, so Open can record the reason, release what it has built so far and leave
// in one statement.
bool BunnyFill::Fail(const char* reason)
{
    m_Error = reason;
    Close();
    return false;
}

bool BunnyFill::Open(BunnyWay way, int count)
{
    m_Count = count;
    Bunny bunny;
    if (!LoadBunny(bunny))
        return Fail("cannot read the bunny");
    // Hints and GL attributes must be in place before the window is created, since its pixel
    // format is chosen then.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return Fail("no video (run under xvfb-run)");
    m_VideoStarted = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    m_Window = SDL_CreateWindow("BunnyFill", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    m_Context = m_Window ? SDL_GL_CreateContext(m_Window) : nullptr;
    if (m_Context == nullptr)
        return Fail("no OpenGL ES 3 window");
    // No waiting for the display's refresh, which would cap the frame rate.
    SDL_GL_SetSwapInterval(0);

    m_Program = glCreateProgram();
    glAttachShader(m_Program, Compile(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(m_Program, Compile(GL_FRAGMENT_SHADER, kFragmentShader));
    // Locations take effect only at the next link, so they are bound before it. Draw's attribute
    // pointers use the same 0, 1 and 2.
    glBindAttribLocation(m_Program, 0, "position");
    glBindAttribLocation(m_Program, 1, "uv");
    glBindAttribLocation(m_Program, 2, "colour");
    glLinkProgram(m_Program);
    glUseProgram(m_Program);
    glUniform2f(glGetUniformLocation(m_Program, "scale"), 2.0f / kWidth, 2.0f / kHeight);

    glGenTextures(1, &m_Texture);
    glBindTexture(GL_TEXTURE_2D, m_Texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, bunny.width, bunny.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bunny.rgba.data());

    if (way == BunnyWay::kAsTheEngine)
    {
        glGenTextures(1, &m_TargetTexture);
        glBindTexture(GL_TEXTURE_2D, m_TargetTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, kWidth, kHeight, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_TargetTexture, 0);
        // Creating the target left it bound; the bunny must be bound again, or Draw would sample
        // the texture it is rendering into.
        glBindTexture(GL_TEXTURE_2D, m_Texture);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return Fail("no BGRA target");
    }

    // Quads a draw: the peers' one 16-bit list, or runs of 170 quads (1,020 indices).
    m_PerDraw = way == BunnyWay::kAsThePeers ? kQuadsPerList : 170;
    std::vector<uint16_t> indices;
    for (int i = 0; i < std::min(count, kQuadsPerList); ++i)
    {
        const uint16_t b = uint16_t(i * 4);
        for (uint16_t k : {0, 1, 2, 0, 2, 3})
            indices.push_back(uint16_t(b + k));
    }
    glGenVertexArrays(1, &m_VertexArray);
    // The vertex array records the index buffer binding, so it is bound first. The GL_ARRAY_BUFFER
    // binding is not part of it and simply stays current for Draw's upload.
    glBindVertexArray(m_VertexArray);
    glGenBuffers(2, m_Buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, m_Buffers[0]);
    for (GLuint attribute = 0; attribute < 3; ++attribute)
        glEnableVertexAttribArray(attribute);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that the target stays opaque: over the clear's alpha of 1, a
    // source alpha a gives a + 1 * (1 - a) = 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const size_t bunnies = size_t(count);
    m_X.resize(bunnies);
    m_Y.resize(bunnies);
    m_VX.resize(bunnies);
    m_VY.resize(bunnies);
    for (size_t i = 0; i < bunnies; ++i)
    {
        // 608 and 928 are the window's 640 and 960 less a 32-pixel sprite. Move keeps to the same
        // limits.
        m_X[i] = unit(m_Random) * 608.0f;
        m_Y[i] = unit(m_Random) * 928.0f;
        m_VX[i] = unit(m_Random) * 10.0f - 5.0f;
        m_VY[i] = unit(m_Random) * 10.0f - 5.0f;
    }
    const bool trimmed = way != BunnyWay::kAsThePeers;
    // A trimmed quad keeps its offset inside the image, and its texture coordinates shrink to
    // match, so the opaque texels cover the same pixels as with a whole quad.
    m_QuadX0 = trimmed ? bunny.x0 : 0;
    m_QuadY0 = trimmed ? bunny.y0 : 0;
    m_QuadX1 = trimmed ? bunny.x1 : bunny.width;
    m_QuadY1 = trimmed ? bunny.y1 : bunny.height;
    m_U0 = float(m_QuadX0) / float(bunny.width);
    m_U1 = float(m_QuadX1) / float(bunny.width);
    m_V0 = float(m_QuadY0) / float(bunny.height);
    m_V1 = float(m_QuadY1) / float(bunny.height);
    m_Vertices.resize(bunnies * 4);
    return true;
}

void BunnyFill::Move()
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const size_t bunnies = m_X.size();
    for (size_t i = 0; i < bunnies; ++i)
    {
        float px = m_X[i] + m_VX[i];
        float py = m_Y[i] + m_VY[i];
        // Added after the position step, so this frame moves by the old speed and the next one by
        // the new.
        m_VY[i] += 0.5f;
        if (px > 608.0f || px < 0.0f)
        {
            px = std::clamp(px, 0.0f, 608.0f);
            m_VX[i] = -m_VX[i];
        }
        if (py > 928.0f)
        {
            py = 928.0f;
            // A bunny falling at 10 has 10.5 after gravity and leaves at -8.925. About half the
            // bounces then get up to 6 more upwards.
            m_VY[i] *= -0.85f;
            if (unit(m_Random) < 0.5f)
                m_VY[i] -= unit(m_Random) * 6.0f;
        }
        else if (py < 0.0f)
        {
            py = 0.0f;
            m_VY[i] = 0.0f;
        }
        m_X[i] = px;
        m_Y[i] = py;
        const float ax = px + float(m_QuadX0), ay = py + float(m_QuadY0);
        const float bx = px + float(m_QuadX1), by = py + float(m_QuadY1);
        Vertex* quad = &m_Vertices[i * 4];
        quad[0] = {ax, ay, m_U0, m_V0, 0xffffffffu};
        quad[1] = {bx, ay, m_U1, m_V0, 0xffffffffu};
        quad[2] = {bx, by, m_U1, m_V1, 0xffffffffu};
        quad[3] = {ax, by, m_U0, m_V1, 0xffffffffu};
    }
}

void BunnyFill::Draw()
{
    // Bound every frame because Swap leaves different framebuffers bound for reading and drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Respecifying the whole store lets the driver hand out fresh memory instead of waiting for a
    // frame still using the old one.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_Vertices.size() * sizeof(Vertex)), m_Vertices.data(), GL_STREAM_DRAW);
    for (int first = 0; first < m_Count; first += kQuadsPerList)
    {
        // Indices restart at 0 for each list, so the attribute pointers move instead: the second
        // list starts at byte 16383 * 4 * 20 = 1310640.
        const uintptr_t base = uintptr_t(first) * 4 * sizeof(Vertex);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(base));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(base + 8));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<const void*>(base + 16));
        const int quads = std::min(kQuadsPerList, m_Count - first);
        // With 200 quads and 170 a draw, this issues 170 and then 30. The second run starts at
        // index byte 170 * 12 = 2040, six two-byte indices a quad.
        for (int run = 0; run < quads; run += m_PerDraw)
            glDrawElements(GL_TRIANGLES, std::min(m_PerDraw, quads - run) * 6, GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(uintptr_t(run) * 12));
    }
}

void BunnyFill::Swap()
{
    if (m_Framebuffer != 0)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    SDL_GL_SwapWindow(m_Window);
}

// Copes with a half-finished Open and with repeated calls: GL ignores zero names when deleting,
// and the context, window and video flag are cleared once released. GL objects go first, while
// their context still exists.
void BunnyFill::Close()
{
    if (m_Context != nullptr)
    {
        glDeleteBuffers(2, m_Buffers);
        glDeleteVertexArrays(1, &m_VertexArray);
        glDeleteTextures(1, &m_Texture);
        if (m_Framebuffer != 0)
        {
            glDeleteFramebuffers(1, &m_Framebuffer);
            glDeleteTextures(1, &m_TargetTexture);
        }
        glDeleteProgram(m_Program);
        SDL_GL_DeleteContext(m_Context);
        m_Context = nullptr;
    }
    if (m_Window != nullptr)
        SDL_DestroyWindow(m_Window);
    m_Window = nullptr;
    if (m_VideoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_VideoStarted = false;
}
