/*
 * Lays a region of an overlay picture over a framebuffer with one textured, blended quad, in the
 * middle of someone else's OpenGL ES state. Draw saves the state it is about to change, makes or
 * reuses the program and texture belonging to the current EGL context, uploads the region bottom
 * row first, draws, and writes the state back. The per-context objects sit in a map behind a
 * mutex, which is held for the whole draw. Calls that need ES 3 are made only when the version
 * string says so, so ES 2 contexts work too.
 */
#include "Platform/UIKit/UIOverlayCompositor.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "Platform/Foundation/DeviceLog.h"
#include "Platform/UIKit/UIOverlayCanvas.h"

namespace
{
// One attribute carries both halves of a corner: xy is the clip-space position, zw the texture
// coordinate.
const char* const kVertexShader = R"(#version 100
attribute vec4 a_Corner;
varying vec2 v_UV;
void main()
{
    v_UV = a_Corner.zw;
    gl_Position = vec4(a_Corner.xy, 0.0, 1.0);
}
)";

const char* const kFragmentShader = R"(#version 100
precision mediump float;
uniform sampler2D u_Picture;
varying vec2 v_UV;
void main()
{
    gl_FragColor = texture2D(u_Picture, v_UV);
}
)";

// Program 0 means not built yet; Draw tests it to decide whether to call Create.
struct Resources
{
    GLuint program = 0;
    GLuint texture = 0;
    GLint corner = -1;
    GLint sampler = -1;
};

// Answers 0 after logging when compilation fails; otherwise the caller must delete the shader.
GLuint Compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        DeviceLog("System views: a shader did not compile: %s", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool Create(Resources& r)
{
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (vertex == 0 || fragment == 0)
    {
        // Deleting shader 0 is silently ignored, so it doesn't matter which of the two failed.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return false;
    }
    r.program = glCreateProgram();
    glAttachShader(r.program, vertex);
    glAttachShader(r.program, fragment);
    // A location binding only takes effect at the next link, so it must come first. Slot 0 is the
    // attribute that SavedState saves and Draw fills.
    glBindAttribLocation(r.program, 0, "a_Corner");
    glLinkProgram(r.program);
    // Attached shaders are only marked for deletion here and go away with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(r.program, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        DeviceLog("System views: their program did not link");
        glDeleteProgram(r.program);
        // Back to 0, so the next Draw tries to build again.
        r.program = 0;
        return false;
    }
    r.corner = 0;
    r.sampler = glGetUniformLocation(r.program, "u_Picture");
    glGenTextures(1, &r.texture);
    return true;
}

void Destroy(Resources& r)
{
    glDeleteProgram(r.program);
    glDeleteTextures(1, &r.texture);
    r = Resources();
}

bool IsES3()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // In "OpenGL ES 3.0" the character at index 10 is the major version, here '3'. The string is
    // null when no context is current.
    return version != nullptr && strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3';
}

// What the draw changes, read before and written back after.
struct SavedState
{
    // Kept from Save so that Restore takes the same branches; the ES 3 queries would raise errors
    // on ES 2.
    bool es3 = false;
    GLint program = 0, activeTexture = 0, texture = 0, arrayBuffer = 0, vertexArray = 0, sampler = 0, unpackBuffer = 0;
    GLint drawFramebuffer = 0, unpackAlignment = 4, unpackRowLength = 0, unpackSkipRows = 0, unpackSkipPixels = 0;
    GLint viewport[4] = {};
    GLboolean colorMask[4] = {};
    GLboolean blend = 0, depth = 0, scissor = 0, cull = 0, stencil = 0, dither = 0;
    GLint blendSrcRGB = 0, blendDstRGB = 0, blendSrcAlpha = 0, blendDstAlpha = 0, blendEqRGB = 0, blendEqAlpha = 0;
    GLint attribEnabled = 0, attribSize = 4, attribType = GL_FLOAT, attribNormalized = 0, attribStride = 0, attribBuffer = 0;
    GLint attribDivisor = 0;
    void* attribPointer = nullptr;

    void Save()
    {
        es3 = IsES3();
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // Texture and sampler bindings are read for the active unit, so unit 0, the one the draw
        // uses, is selected first, after the application's unit was noted.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &drawFramebuffer);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        blend = glIsEnabled(GL_BLEND);
        depth = glIsEnabled(GL_DEPTH_TEST);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        dither = glIsEnabled(GL_DITHER);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRGB);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRGB);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEqRGB);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEqAlpha);
        if (es3)
        {
            glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
            glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
            glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
            glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength);
            glGetIntegerv(GL_UNPACK_SKIP_ROWS, &unpackSkipRows);
            glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &unpackSkipPixels);
            // ES 3 allows vertices from client memory only in the default vertex array, and
            // leaving the application's own array also keeps its attributes untouched.
            glBindVertexArray(0);
        }
        // Attribute 0 of the default vertex array, which the draw uses.
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attribEnabled);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &attribSize);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_TYPE, &attribType);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &attribNormalized);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &attribStride);
        glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &attribBuffer);
        glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &attribPointer);
        if (es3)
            glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &attribDivisor);
    }

    void Restore() const
    {
        auto setEnabled = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
        // glVertexAttribPointer records the buffer bound at that moment, so the attribute's own
        // buffer goes in first; the application's array buffer binding follows further down.
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(attribBuffer));
        glVertexAttribPointer(0, attribSize, static_cast<GLenum>(attribType), static_cast<GLboolean>(attribNormalized),
                              attribStride, attribPointer);
        attribEnabled ? glEnableVertexAttribArray(0) : glDisableVertexAttribArray(0);
        if (es3)
        {
            glVertexAttribDivisor(0, static_cast<GLuint>(attribDivisor));
            // Only now may the application's vertex array return: the attribute calls above had to
            // reach the default one.
            glBindVertexArray(static_cast<GLuint>(vertexArray));
            glBindSampler(0, static_cast<GLuint>(sampler));
            glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
            glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
            glPixelStorei(GL_UNPACK_SKIP_ROWS, unpackSkipRows);
            glPixelStorei(GL_UNPACK_SKIP_PIXELS, unpackSkipPixels);
        }
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        // Unit 0 is still active here; the texture must go back before the active unit does.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glUseProgram(static_cast<GLuint>(program));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
        setEnabled(GL_BLEND, blend);
        setEnabled(GL_DEPTH_TEST, depth);
        setEnabled(GL_SCISSOR_TEST, scissor);
        setEnabled(GL_CULL_FACE, cull);
        setEnabled(GL_STENCIL_TEST, stencil);
        setEnabled(GL_DITHER, dither);
        glBlendFuncSeparate(static_cast<GLenum>(blendSrcRGB), static_cast<GLenum>(blendDstRGB),
                            static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
        glBlendEquationSeparate(static_cast<GLenum>(blendEqRGB), static_cast<GLenum>(blendEqAlpha));
    }
};

std::mutex s_ResourcesMutex;
std::map<EGLContext, Resources> s_Resources;
}

void UIOverlayCompositor::Draw(const UIOverlayCanvas& picture, UIOverlayRegion region, uint32_t framebuffer,
                               uint32_t width, uint32_t height)
{
    // Besides skipping empty work, this keeps the divisions by the picture's size below from
    // dividing by zero.
    if (region.width <= 0 || region.height <= 0 || width == 0 || height == 0 || picture.width() == 0 ||
        picture.height() == 0)
        return;
    const EGLContext context = eglGetCurrentContext();
    // Without a current EGL context there is no key for the map, so the objects are made for this
    // draw alone and destroyed at its end. The lock is then not taken.
    Resources transient;
    Resources* resources = &transient;
    std::unique_lock<std::mutex> lock(s_ResourcesMutex, std::defer_lock);
    if (context != EGL_NO_CONTEXT)
    {
        lock.lock();
        resources = &s_Resources[context];
    }
    SavedState saved;
    saved.Save();
    if (resources->program == 0 && !Create(*resources))
    {
        // Save itself switched to unit 0 and vertex array 0, so even this early way out must
        // restore.
        saved.Restore();
        return;
    }

    // The region's rows, bottom row first as the texture wants them.
    std::vector<uint8_t> rows(size_t(region.width) * region.height * 4);
    const std::vector<uint8_t>& pixels = picture.pixels();
    for (int y = 0; y < region.height; ++y)
    {
        // The region must lie inside the picture, as nothing clips it here. With region y 10 and
        // height 5, y 0 copies picture row 14 and y 4 copies row 10.
        const size_t from = (size_t(region.y + region.height - 1 - y) * picture.width() + region.x) * 4;
        memcpy(&rows[size_t(y) * region.width * 4], &pixels[from], size_t(region.width) * 4);
    }
    glBindTexture(GL_TEXTURE_2D, resources->texture);
    if (saved.es3)
    {
        // A bound sampler object would override the texture's filters, and a bound unpack buffer
        // would turn the data pointer into an offset into that buffer.
        glBindSampler(0, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    }
    // The rows are packed without gaps. Under an alignment of 8, a region 3 pixels wide would be
    // read as 16 bytes a row instead of 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, region.width, region.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // ES 2 samples textures whose sides are no powers of two only with clamping and without
    // mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // The region in clip space: the picture's top is the framebuffer's top.
    const float left = 2.0f * region.x / picture.width() - 1;
    const float right = 2.0f * (region.x + region.width) / picture.width() - 1;
    const float top = 1 - 2.0f * region.y / picture.height();
    const float bottom = 1 - 2.0f * (region.y + region.height) / picture.height();
    // Strip order is bottom left, bottom right, top left, top right. Texture v 0 is at the bottom
    // because the bottom row was uploaded first.
    const float corners[] = {left, bottom, 0, 0, right, bottom, 1, 0, left, top, 0, 1, right, top, 1, 1};
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    // The source factor is one because the colours are already multiplied by alpha. The alpha
    // factors leave the framebuffer's own alpha as it was.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glUseProgram(resources->program);
    glUniform1i(resources->sampler, 0);
    // With no buffer bound the pointer means client memory, read at the draw call, so corners must
    // live until then.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, corners);
    glEnableVertexAttribArray(0);
    // With a divisor left at 1, all four vertices would read the first corner.
    if (saved.es3)
        glVertexAttribDivisor(0, 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The application's bindings go back first, so the transient program and texture are no longer
    // in use when they are deleted.
    saved.Restore();
    if (resources == &transient)
        Destroy(transient);
}
