/*
 * Implements Metal-style devices, buffers, textures and samplers on OpenGL ES 3.1 through EGL.
 * MTLCreateSystemDefaultDevice gets a context from the installed factory, checks what it supports
 * and shares it with the device, and objects made from the device hold that same context. Work
 * that touches GL first makes the context current through Use, or through the silent UseForRelease
 * in destructors. Texture bytes are converted on the way in and out where GL stores a format
 * differently. Refused requests are logged and give null or do nothing. The factory, the default
 * device and its context are process-wide state without locking.
 */
#include "Platform/Metal/Metal.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Platform/EGL/DriverModules.h"
#include "Platform/Metal/MetalLayer.h"

namespace
{
MTLContextFactory s_Factory;
// Weak, so callers decide how long the device lives. The context has its own pointer because
// textures and buffers can keep it alive after the device has gone.
std::weak_ptr<MTLDevice> s_DefaultDevice;
std::weak_ptr<MTLLayerContext> s_DefaultContext;
// Used for comparison only, as a cache of which context was last made current here.
MTLLayerContext* s_CurrentContext = nullptr;
MTLPVRTCDecoder s_PVRTCDecoder;

// Matches whole words between spaces, so "GL_EXT_buffer" is not found in a list that holds only
// "GL_EXT_buffer_storage".
bool HasWord(const std::string& words, const char* word)
{
    std::istringstream stream(words);
    std::string item;
    while (stream >> item)
        if (item == word)
            return true;
    return false;
}

// A context without surfaces on a display of its own (Mesa's software device): closing the
// surfaceless display that other headless contexts of the process share leaves it alone.
class HeadlessContext : public MTLGLContext
{
public:
    // Undoes Create as far as it got. The context is released from the thread first, since EGL
    // puts off destroying one that is current, and the display is closed last.
    ~HeadlessContext() override
    {
        if (m_Display == EGL_NO_DISPLAY)
            return;
        if (m_Context != EGL_NO_CONTEXT)
        {
            if (eglGetCurrentContext() == m_Context)
                eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(m_Display, m_Context);
        }
        eglTerminate(m_Display);
    }

    // Finds Mesa's software device, opens a display on it and makes an ES 3 context current. A
    // failure at any step logs that step's name and returns false; the destructor then cleans up
    // whatever was made.
    bool Create()
    {
        // These are extension functions, so they are looked up at run time and may be null.
        auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
        auto queryString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
        auto platformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        if (!queryDevices || !queryString || !platformDisplay || !queryDevices(8, devices, &count))
            return Fail("no EGL device enumeration");
        EGLDeviceEXT software = nullptr;
        // The loop stops at the first software device among the eight at most that were listed.
        for (EGLint i = 0; i < count && !software; ++i)
            if (const char* extensions = queryString(devices[i], EGL_EXTENSIONS); extensions && HasWord(extensions, "EGL_MESA_device_software"))
                software = devices[i];
        if (!software)
            return Fail("no software EGL device");
        m_Display = platformDisplay(EGL_PLATFORM_DEVICE_EXT, software, nullptr);
        if (m_Display == EGL_NO_DISPLAY || !eglInitialize(m_Display, nullptr, nullptr))
        {
            // Cleared so that the destructor does not terminate a display that was not
            // initialised.
            m_Display = EGL_NO_DISPLAY;
            return Fail("eglInitialize");
        }
        PinDriverModulesForLeakCheck();
        // Pbuffer support is asked for although no surface is made: left out, EGL would default to
        // configurations that can draw to windows, which a device display need not have.
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        if (!eglBindAPI(EGL_OPENGL_ES_API) || !eglChooseConfig(m_Display, configAttributes, &config, 1, &configs) || configs < 1)
            return Fail("eglChooseConfig");
        // Asks for version 3, and the driver may give a later compatible one. Whether it reaches
        // 3.1 is checked when the device is made.
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        m_Context = eglCreateContext(m_Display, config, EGL_NO_CONTEXT, contextAttributes);
        if (m_Context == EGL_NO_CONTEXT)
            return Fail("eglCreateContext");
        return MakeCurrent();
    }
    bool MakeCurrent() override { return eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context); }

private:
    // Returns false so that Create can log and leave in one statement. The EGL error is read here,
    // before another EGL call can replace it.
    bool Fail(const char* step)
    {
        MTLLayerError("no headless context (%s failed, EGL error 0x%04X)", step, unsigned(eglGetError()));
        return false;
    }

    EGLDisplay m_Display = EGL_NO_DISPLAY;
    EGLContext m_Context = EGL_NO_CONTEXT;
};

// Counts halvings of the longest side down to 1: a 10x3 texture has sizes 10, 5, 2 and 1, so 4
// levels.
uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth)
{
    uint32_t size = std::max({width, height, depth}), levels = 1;
    while (size > 1)
    {
        size >>= 1;
        ++levels;
    }
    return levels;
}

// ES 3 lists extensions one at a time by index; they are joined with spaces to suit HasWord. A
// context must be current.
std::string ExtensionList()
{
    std::string list;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        list += reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        list += ' ';
    }
    return list;
}

// Texels of one level along an axis.
uint32_t LevelSize(uint32_t size, uint32_t level)
{
    // Sides halve rounding down but stop at 1: a 16x4 texture at level 3 is 2x1.
    return std::max(size >> level, 1u);
}

// The rows of a region as tight rows in the layout GL stores: red and blue exchanged, or red
// widened to four channels.
std::vector<uint8_t> ConvertedRows(const MTLLayerFormat& format, const uint8_t* source, size_t bytesPerRow,
                                   size_t bytesPerImage, const MTLRegion& region)
{
    const bool widen = format.conversion == MTLLayerConversion::RedInRGBA;
    const size_t width = region.size.width, rowBytes = width * 4;
    std::vector<uint8_t> bytes(rowBytes * region.size.height * region.size.depth);
    uint8_t* out = bytes.data();
    for (uint32_t z = 0; z < region.size.depth; ++z)
        for (uint32_t y = 0; y < region.size.height; ++y, out += rowBytes)
        {
            // For a single image z is 0, so bytesPerImage plays no part and callers may pass 0.
            const uint8_t* row = source + z * bytesPerImage + y * bytesPerRow;
            for (size_t x = 0; x < width; ++x)
            {
                uint8_t* texel = out + x * 4;
                if (widen)
                {
                    // A red value of 200 becomes 200, 0, 0, 255, the colour a red-only texture
                    // gives when sampled.
                    texel[0] = row[x];
                    texel[1] = texel[2] = 0;
                    texel[3] = 255;
                    continue;
                }
                // The first and third bytes trade places, so blue, green, red, alpha comes out as
                // red, green, blue, alpha.
                texel[0] = row[x * 4 + 2];
                texel[1] = row[x * 4 + 1];
                texel[2] = row[x * 4];
                texel[3] = row[x * 4 + 3];
            }
        }
    return bytes;
}

// RGBA bytes read back into the interface's layout of a converted format.
void NarrowTexel(const MTLLayerFormat& format, const uint8_t* rgba, uint8_t* out)
{
    if (format.conversion == MTLLayerConversion::RedInRGBA)
    {
        out[0] = rgba[0];
        return;
    }
    // Scales 0..255 to the channel's bits, rounding to nearest: 128 in 5 bits is (128 * 31 + 127)
    // / 255 = 16. For the single alpha bit, 128 and above give 1.
    auto bits = [rgba](int channel, int count) { return uint32_t((rgba[channel] * ((1 << count) - 1) + 127) / 255); };
    // Red takes the top five bits, then green, blue and one alpha bit at the bottom. Opaque red is
    // 0xF801, stored low byte first as 01 F8.
    const uint32_t word = bits(0, 5) << 11 | bits(1, 5) << 6 | bits(2, 5) << 1 | bits(3, 1);
    out[0] = uint8_t(word);
    out[1] = uint8_t(word >> 8);
}
} // namespace

void MTLLayerError(const char* format, ...)
{
    // Longer messages are cut to fit; vsnprintf still ends them with a null.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    fprintf(stderr, "Metal: %s\n", text);
}

// For work a caller asked for: a context that cannot be made current is reported. Callers must
// give up when this returns false, as their GL calls would reach another context or none.
bool MTLLayerContext::Use()
{
    if (UseForRelease())
        return true;
    MTLLayerError("the device's context could not be made current");
    return false;
}

// The silent form, for destructors and for probing an old context, where a lost context is an
// expected case and not worth a message.
bool MTLLayerContext::UseForRelease()
{
    // The cached pointer alone is not enough, since other code in the process may have made its
    // own context current through EGL. Both must agree before the switch is skipped.
    if (s_CurrentContext == this && eglGetCurrentContext() == native)
        return true;
    if (!context || !context->MakeCurrent())
        return false;
    // Recorded after the switch succeeds, so that the next call can recognise this context.
    native = eglGetCurrentContext();
    s_CurrentContext = this;
    return true;
}

std::shared_ptr<MTLLayerContext> MTLLayerCurrentContext()
{
    return s_DefaultContext.lock();
}

// GL numbers the six cube faces in a row from positive X, so slice 2 is positive Y. Other targets
// ignore the slice.
GLenum MTLLayerFaceTarget(const MTLLayerTextureState& state, uint32_t slice)
{
    return state.target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + slice) : state.target;
}

// Attaches to the framebuffer bound for drawing, which the caller must have bound. For a 3D
// texture the slice is the depth layer; for a cube it picks the face.
void MTLLayerAttach(GLenum attachment, const MTLTexture& texture, uint32_t level, uint32_t slice)
{
    const MTLLayerTextureState& state = *texture.LayerState();
    // For a texture over host memory this call also uploads its current bytes, so the attachment
    // shows them.
    const GLuint name = texture.GLName();
    if (state.target == GL_TEXTURE_3D)
        glFramebufferTextureLayer(GL_DRAW_FRAMEBUFFER, attachment, name, GLint(level), GLint(slice));
    else
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, MTLLayerFaceTarget(state, slice), name, GLint(level));
}

// Descriptors and framework -----------------------------------------------------------------

MTLTextureDescriptor MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(uint32_t format, uint32_t width,
                                                                              uint32_t height, bool mipmapped)
{
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = format;
    descriptor.width = width;
    descriptor.height = height;
    // A mipmapped descriptor gets the full chain down to 1x1: 8x8 gives 4 levels.
    descriptor.mipmapLevelCount = mipmapped ? FullMipCount(width, height, 1) : 1;
    return descriptor;
}

// Looks the name up in a fixed table and returns null for others. The entries are static, so a
// returned pointer stays valid and the same name gives the same pointer.
const MTLClass* MTLFrameworkBundle::classNamed(const std::string& name) const
{
    static const MTLClass kClasses[] = {
        MTLClass("MTLDepthStencilDescriptor"),
        MTLClass("MTLStencilDescriptor"),
        MTLClass("MTLRenderPipelineDescriptor"),
        MTLClass("MTLRenderPipelineColorAttachmentDescriptor"),
        MTLClass("MTLRenderPassDescriptor"),
        MTLClass("MTLRenderPassAttachmentDescriptor"),
        MTLClass("MTLRenderPassColorAttachmentDescriptor"),
        MTLClass("MTLRenderPassDepthAttachmentDescriptor"),
        MTLClass("MTLRenderPassStencilAttachmentDescriptor"),
        MTLClass("MTLSamplerDescriptor"),
        MTLClass("MTLVertexDescriptor"),
        MTLClass("MTLVertexAttributeDescriptor"),
        MTLClass("MTLVertexBufferLayoutDescriptor"),
        MTLClass("MTLTextureDescriptor"),
    };
    for (const MTLClass& c : kClasses)
        if (name == c.name())
            return &c;
    return nullptr;
}

const MTLFrameworkBundle& MTLGetFrameworkBundle()
{
    static const MTLFrameworkBundle bundle;
    return bundle;
}

// Devices ------------------------------------------------------------------------------------

bool MTLContextSupportsLayer(int major, int minor, const std::string& extensions)
{
    // Version 3.1 and 4.0 pass, 3.0 does not. The extension is needed as well, because buffers
    // stay mapped while the GPU uses them.
    return (major > 3 || (major == 3 && minor >= 1)) && HasWord(extensions, "GL_EXT_buffer_storage");
}

void MTLSetContextFactory(MTLContextFactory factory)
{
    // Takes effect at the next device creation that needs a new context; a live device keeps the
    // one it has.
    s_Factory = std::move(factory);
}

bool MTLHasContextFactory()
{
    return s_Factory != nullptr;
}

// Passing true installs a factory for headless contexts. Passing false clears whichever factory is
// installed, after which MTLCreateSystemDefaultDevice returns null.
void MTLForceSystemDefaultDevice(bool force)
{
    if (!force)
    {
        s_Factory = nullptr;
        return;
    }
    s_Factory = []() -> std::unique_ptr<MTLGLContext> {
        auto context = std::make_unique<HeadlessContext>();
        if (!context->Create())
            return nullptr;
        return context;
    };
}

void MTLSetPVRTCDecoder(MTLPVRTCDecoder decoder)
{
    s_PVRTCDecoder = std::move(decoder);
}

// Returns the live default device if there is one, else builds a new one on the earlier context
// where that still works. The context must be current before the version, extensions and limits
// are queried. Null comes back without a factory, when the context cannot be made or used, or when
// it lacks a needed feature.
std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice()
{
    if (!s_Factory)
        return nullptr;
    if (std::shared_ptr<MTLDevice> existing = s_DefaultDevice.lock())
        return existing;
    // Objects of an earlier device may still hold its context: the new device shares it, as
    // closing a second context's display would end the first one's.
    // One whose display another part of the process closed is left to its objects.
    std::shared_ptr<MTLLayerContext> context = s_DefaultContext.lock();
    // Asked through the silent form, since an unusable old context simply leads to a new one.
    if (!context || !context->UseForRelease())
    {
        context = std::make_shared<MTLLayerContext>();
        // The factory may return null, which the check below catches.
        context->context = s_Factory();
    }
    if (!context->context || !context->Use())
        return nullptr;
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    const std::string extensions = ExtensionList();
    if (!MTLContextSupportsLayer(major, minor, extensions))
    {
        MTLLayerError("the context lacks OpenGL ES 3.1 or GL_EXT_buffer_storage; no device");
        return nullptr;
    }
    // An extension function, so its address is fetched at run time; without it no buffer could be
    // made.
    context->bufferStorage = reinterpret_cast<PFNGLBUFFERSTORAGEEXTPROC>(eglGetProcAddress("glBufferStorageEXT"));
    context->anisotropy = HasWord(extensions, "GL_EXT_texture_filter_anisotropic");
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &context->uniformAlignment);
    if (!context->bufferStorage)
        return nullptr;
    auto device = std::make_shared<MTLDevice>();
    device->m_Context = context;
    device->m_Name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    GLint samples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    device->m_MaxSamples = uint32_t(std::max(samples, 1));
    // Stored only after every check has passed, so a failed attempt does not replace the
    // remembered device or context.
    s_DefaultDevice = device;
    s_DefaultContext = context;
    return device;
}

bool MTLDevice::supportsTextureSampleCount(uint32_t count) const
{
    // One sample needs no support. Above that the count must be a power of two within the limit: 4
    // & 3 is 0 and passes, 6 & 5 is 4 and fails.
    return count == 1 || (m_Context && count <= m_MaxSamples && (count & (count - 1)) == 0);
}

std::shared_ptr<MTLCommandQueue> MTLDevice::newCommandQueue()
{
    auto queue = std::make_shared<MTLCommandQueue>();
    queue->m_Context = m_Context;
    return queue;
}

// Makes immutable storage and maps it once for the buffer's whole life. Nonzero options and zero
// lengths are refused with null.
std::shared_ptr<MTLBuffer> MTLDevice::newBufferWithLength(size_t length, uint32_t options)
{
    if (length == 0 || options != 0 || !m_Context || !m_Context->Use())
        return nullptr;
    // Persistent lets the CPU pointer stay valid while GL uses the buffer, and coherent makes
    // writes visible without explicit flushes. Storage and mapping must both ask for these.
    const GLbitfield flags = GL_MAP_READ_BIT | GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT_EXT | GL_MAP_COHERENT_BIT_EXT;
    // Owned before any GL call, so the early return below frees the GL name through the
    // destructor.
    std::shared_ptr<MTLBuffer> buffer(new MTLBuffer());
    buffer->m_Context = m_Context;
    glGenBuffers(1, &buffer->m_Name);
    // The copy-write binding point is used because binding there does not disturb the vertex,
    // index or uniform buffers in use.
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer->m_Name);
    m_Context->bufferStorage(GL_COPY_WRITE_BUFFER, GLsizeiptr(length), nullptr, flags);
    buffer->m_Contents = static_cast<uint8_t*>(glMapBufferRange(GL_COPY_WRITE_BUFFER, 0, GLsizeiptr(length), flags));
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (!buffer->m_Contents)
    {
        MTLLayerError("a buffer of %zu bytes could not be made (GL error 0x%04X)", length, glGetError());
        return nullptr;
    }
    buffer->m_Length = length;
    return buffer;
}

std::shared_ptr<MTLBuffer> MTLDevice::newBufferWithBytes(const void* bytes, size_t length, uint32_t options)
{
    std::shared_ptr<MTLBuffer> buffer = newBufferWithLength(length, options);
    // With null bytes the buffer is still returned, but its contents are undefined until written.
    if (buffer && bytes)
        memcpy(buffer->contents(), bytes, length);
    return buffer;
}

MTLBuffer::~MTLBuffer()
{
    // If the context can no longer be made current the GL name is left alone, as deleting it
    // elsewhere could hit another context's object.
    if (m_Name != 0 && m_Context->UseForRelease())
    {
        // Deleting a buffer unmaps it.
        glDeleteBuffers(1, &m_Name);
    }
}

// Checks the whole descriptor before touching GL, so a refusal leaves no GL object behind. It then
// allocates all levels at once, sets the channel mapping and wraps the name in a texture that owns
// it.
std::shared_ptr<MTLTexture> MTLDevice::newTextureWithDescriptor(const MTLTextureDescriptor& d)
{
    const MTLLayerFormat* format = MTLLayerFindFormat(d.pixelFormat);
    const bool multisample = d.textureType == MTLTextureType2DMultisample;
    const bool cube = d.textureType == MTLTextureTypeCube;
    const bool volume = d.textureType == MTLTextureType3D;
    // Only 3D textures use the descriptor's depth; for the rest it counts as 1, though a depth of
    // 0 is still refused below.
    const uint32_t depth = volume ? d.depth : 1;
    // The tests run in order and stop at the first that fails. The null check on format must
    // therefore come before the tests that read its kind.
    const char* refusal = nullptr;
    if (!m_Context)
        refusal = "the device has no context";
    else if (!format)
        refusal = "unknown pixel format";
    else if (d.textureType != MTLTextureType2D && !multisample && !cube && !volume)
        refusal = "unsupported texture type";
    else if (d.width == 0 || d.height == 0 || d.depth == 0 || d.mipmapLevelCount == 0)
        refusal = "zero size or levels";
    else if (multisample ? !supportsTextureSampleCount(d.sampleCount) || d.mipmapLevelCount != 1 : d.sampleCount != 1)
        refusal = "unsupported sample count";
    else if (cube && d.width != d.height)
        refusal = "a cube map must be square";
    else if (d.mipmapLevelCount > FullMipCount(d.width, d.height, depth))
        refusal = "more levels than the size has";
    else if (volume && (format->kind != MTLLayerFormatKind::Normalized && format->kind != MTLLayerFormatKind::Uint))
        refusal = "a 3D texture of that format";
    if (refusal)
    {
        MTLLayerError("texture refused (%s; type %u, format %u, %ux%ux%u, %u samples, %u levels)", refusal, d.textureType,
                      d.pixelFormat, d.width, d.height, d.depth, d.sampleCount, d.mipmapLevelCount);
        return nullptr;
    }
    if (!m_Context->Use())
        return nullptr;
    auto state = std::make_shared<MTLLayerTextureState>();
    state->context = m_Context;
    state->format = format;
    state->target = multisample ? GL_TEXTURE_2D_MULTISAMPLE : cube ? GL_TEXTURE_CUBE_MAP
                                                          : volume ? GL_TEXTURE_3D
                                                                   : GL_TEXTURE_2D;
    // Discards an error left by earlier work, so that the check below does not blame it on this
    // texture.
    glGetError();
    glGenTextures(1, &state->name);
    glBindTexture(state->target, state->name);
    if (multisample)
        glTexStorage2DMultisample(state->target, GLsizei(d.sampleCount), format->internalFormat, GLsizei(d.width),
                                  GLsizei(d.height), GL_TRUE);
    else if (volume)
        glTexStorage3D(state->target, GLsizei(d.mipmapLevelCount), format->internalFormat, GLsizei(d.width),
                       GLsizei(d.height), GLsizei(depth));
    else
        glTexStorage2D(state->target, GLsizei(d.mipmapLevelCount), format->internalFormat, GLsizei(d.width), GLsizei(d.height));
    // Single-channel formats sample as the interface's do: alpha only, or red with no other channel.
    if (format->alphaOnly || format->conversion == MTLLayerConversion::RedInRGBA)
    {
        // Alpha-only data is stored in GL's red channel, so a stored value v samples as (0, 0, 0,
        // v). A red format widened to four channels samples as (v, 0, 0, 1).
        const GLint swizzle[4] = {format->alphaOnly ? GL_ZERO : GL_RED, GL_ZERO, GL_ZERO, format->alphaOnly ? GL_RED : GL_ONE};
        glTexParameteri(state->target, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
        glTexParameteri(state->target, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
        glTexParameteri(state->target, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
        glTexParameteri(state->target, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
    }
    glBindTexture(state->target, 0);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
    {
        MTLLayerError("texture storage failed (GL error 0x%04X; format %u, %ux%u)", error, d.pixelFormat, d.width, d.height);
        // No MTLTexture owns the name yet, so it is deleted by hand.
        glDeleteTextures(1, &state->name);
        return nullptr;
    }
    MTLTextureDescriptor stored = d;
    stored.depth = depth;
    stored.arrayLength = 1;
    std::shared_ptr<MTLTexture> texture(new MTLTexture(stored, std::move(state)));
    // The engine makes a stencil texture right after the depth texture it belongs with.
    if (d.pixelFormat == MTLPixelFormatDepth32Float)
        m_LastDepthTexture = texture;
    else if (d.pixelFormat == MTLPixelFormatStencil8)
    {
        // Paired only when size, sample count and type agree. The remembered depth texture is then
        // forgotten either way, so a second stencil texture in a row pairs with nothing.
        if (std::shared_ptr<MTLTexture> depthTexture = m_LastDepthTexture.lock();
            depthTexture && depthTexture->width() == d.width && depthTexture->height() == d.height &&
            depthTexture->sampleCount() == d.sampleCount && depthTexture->textureType() == d.textureType)
            depthTexture->LayerState()->pairedStencil = texture;
        m_LastDepthTexture.reset();
    }
    return texture;
}

std::shared_ptr<MTLSamplerState> MTLDevice::newSamplerStateWithDescriptor(const MTLSamplerDescriptor& d)
{
    if (!m_Context || !m_Context->Use())
        return nullptr;
    auto address = [](uint32_t mode) -> GLint {
        switch (mode)
        {
            case MTLSamplerAddressModeRepeat:
                return GL_REPEAT;
            case MTLSamplerAddressModeMirrorRepeat:
                return GL_MIRRORED_REPEAT;
            case MTLSamplerAddressModeMirrorClampToEdge:
                return GL_MIRROR_CLAMP_TO_EDGE_EXT;
            // Any address mode not listed above clamps to the edge.
            default:
                return GL_CLAMP_TO_EDGE;
        }
    };
    // GL folds the minifying and mip filters into one value. Linear with a nearest mip filter
    // gives GL_LINEAR_MIPMAP_NEAREST, and with no mip filter plain GL_LINEAR, which reads the base
    // level only.
    const bool linear = d.minFilter == MTLSamplerMinMagFilterLinear;
    GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
    if (d.mipFilter == MTLSamplerMipFilterNearest)
        minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (d.mipFilter == MTLSamplerMipFilterLinear)
        minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    std::shared_ptr<MTLSamplerState> sampler(new MTLSamplerState());
    sampler->m_Context = m_Context;
    sampler->m_Label = d.label;
    glGenSamplers(1, &sampler->m_Name);
    glSamplerParameteri(sampler->m_Name, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(sampler->m_Name, GL_TEXTURE_MAG_FILTER, d.magFilter == MTLSamplerMinMagFilterLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler->m_Name, GL_TEXTURE_WRAP_S, address(d.sAddressMode));
    glSamplerParameteri(sampler->m_Name, GL_TEXTURE_WRAP_T, address(d.tAddressMode));
    glSamplerParameteri(sampler->m_Name, GL_TEXTURE_WRAP_R, address(d.rAddressMode));
    // Setting this without the extension would be a GL error, so the request is dropped there.
    // Larger values are capped at 16.
    if (m_Context->anisotropy && d.maxAnisotropy > 1)
        glSamplerParameterf(sampler->m_Name, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(std::min(d.maxAnisotropy, 16u)));
    return sampler;
}

MTLSamplerState::~MTLSamplerState()
{
    if (m_Name != 0 && m_Context->UseForRelease())
        glDeleteSamplers(1, &m_Name);
}

// Textures -----------------------------------------------------------------------------------

MTLTexture::MTLTexture(const MTLTextureDescriptor& descriptor, std::shared_ptr<MTLLayerTextureState> state)
    : m_Descriptor(descriptor),
      m_State(std::move(state))
{
}

// A texture over memory the caller supplies. No GL call is made here, so it needs no device or
// context until GLName is first called; the shared pointer keeps the bytes alive.
MTLTexture::MTLTexture(const MTLTextureDescriptor& descriptor, std::shared_ptr<uint8_t> bytes, size_t length)
    : m_Descriptor(descriptor),
      m_State(std::make_shared<MTLLayerTextureState>()),
      m_Bytes(std::move(bytes)),
      m_Length(length)
{
    m_State->format = MTLLayerFindFormat(descriptor.pixelFormat);
    m_State->target = GL_TEXTURE_2D;
}

MTLTexture::~MTLTexture()
{
    // The name is tested first because a host-memory texture that was not used has no context to
    // call.
    if (m_State->name != 0 && m_State->context->UseForRelease())
        glDeleteTextures(1, &m_State->name);
}

// Gives the GL name to bind. For host memory it also uploads the bytes again, so changes the CPU
// made since the last use are picked up; 0 means no texture could be made.
uint32_t MTLTexture::GLName() const
{
    if (!m_Bytes)
        return m_State->name;
    // Over host memory: made on first use on the default device's context, refreshed every use.
    if (m_State->name == 0)
    {
        // Host textures are not made by a device, so they join the context of the default one.
        // Without it there is nothing to create the name on.
        m_State->context = MTLLayerCurrentContext();
        if (!m_State->context || !m_State->format || !m_State->context->Use())
            return 0;
        glGenTextures(1, &m_State->name);
        glBindTexture(GL_TEXTURE_2D, m_State->name);
        glTexStorage2D(GL_TEXTURE_2D, 1, m_State->format->internalFormat, GLsizei(width()), GLsizei(height()));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    const size_t rowBytes = size_t(width()) * m_State->format->bytesPerPixel;
    // Uploads only when the memory holds the whole image: 64x64 at 4 bytes needs 16384.
    // replaceRegion reads the stored name directly, so it does not call back into GLName.
    if (m_Length >= rowBytes * height())
        const_cast<MTLTexture*>(this)->replaceRegion(MTLRegionMake2D(0, 0, width(), height()), 0, m_Bytes.get(), rowBytes);
    return m_State->name;
}

void MTLTexture::replaceRegion(const MTLRegion& region, uint32_t level, const void* bytes, size_t bytesPerRow)
{
    // Slice 0 and no image pitch, which is enough for a region one layer deep.
    replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
}

// Validates the region, then uploads along one of three paths: PVRTC decoded to RGBA, compressed
// blocks, or plain texels that may need converting. Refusals are logged and leave the texture as
// it was.
void MTLTexture::replaceRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes,
                               size_t bytesPerRow, size_t bytesPerImage)
{
    const MTLLayerFormat* format = m_State->format;
    const uint32_t levelWidth = LevelSize(width(), level), levelHeight = LevelSize(height(), level);
    const uint32_t levelDepth = textureType() == MTLTextureType3D ? LevelSize(depth(), level) : 1;
    const uint32_t slices = textureType() == MTLTextureTypeCube ? 6 : 1;
    const char* refusal = nullptr;
    // Also the case for a host-memory texture whose name GLName has not yet made.
    if (!format || m_State->name == 0 || !m_State->context)
        refusal = "the texture has no storage";
    else if (!bytes)
        refusal = "no bytes";
    else if (textureType() == MTLTextureType2DMultisample || format->kind == MTLLayerFormatKind::Depth ||
             format->kind == MTLLayerFormatKind::Stencil)
        refusal = "multisample, depth and stencil textures take no bytes";
    else if (level >= mipmapLevelCount() || slice >= slices || region.size.width == 0 || region.size.height == 0 ||
             region.size.depth == 0 || region.origin.x + region.size.width > levelWidth ||
             region.origin.y + region.size.height > levelHeight || region.origin.z + region.size.depth > levelDepth)
        refusal = "the region lies outside the level";
    if (refusal)
    {
        MTLLayerError("replaceRegion refused (%s)", refusal);
        return;
    }
    if (!m_State->context->Use())
        return;
    // A cube map is bound as a whole, but uploads name one face.
    const GLenum target = MTLLayerFaceTarget(*m_State, slice);
    glBindTexture(m_State->target, m_State->name);
    // Rows may have any length here, such as 3 bytes for three one-byte texels, while GL by
    // default expects them to start on multiples of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (format->kind == MTLLayerFormatKind::Decoded)
    {
        // Whole levels only: the decoder works on a level's blocks.
        if (region.origin.x != 0 || region.origin.y != 0 || region.size.width != levelWidth ||
            region.size.height != levelHeight || !s_PVRTCDecoder)
        {
            MTLLayerError("replaceRegion refused (PVRTC takes whole levels and needs the decoder)");
            glBindTexture(m_State->target, 0);
            return;
        }
        std::vector<uint8_t> decoded(size_t(levelWidth) * levelHeight * 4);
        // The decoder fills RGBA bytes, four for each texel, and a failed decode uploads nothing.
        if (s_PVRTCDecoder(pixelFormat(), levelWidth, levelHeight, bytes, decoded.data()))
            glTexSubImage2D(target, GLint(level), 0, 0, GLsizei(levelWidth), GLsizei(levelHeight), GL_RGBA,
                            GL_UNSIGNED_BYTE, decoded.data());
        else
            MTLLayerError("a PVRTC level of %ux%u did not decode", levelWidth, levelHeight);
    }
    else if (format->kind == MTLLayerFormatKind::Compressed)
    {
        // Blocks cover 4x4 texels, rounded up: a width of 10 takes 3 blocks. For these formats
        // bytesPerPixel is the size of one block.
        const uint32_t blocksWide = (region.size.width + 3) / 4, blocksHigh = (region.size.height + 3) / 4;
        const size_t rowBytes = size_t(blocksWide) * format->bytesPerPixel;
        if (bytesPerRow < rowBytes || region.origin.x % 4 != 0 || region.origin.y % 4 != 0)
            MTLLayerError("replaceRegion refused (compressed regions start on blocks and take whole block rows)");
        else
        {
            // Compressed uploads take tight rows of blocks.
            std::vector<uint8_t> tight(rowBytes * blocksHigh);
            // Copies just the block bytes of each row and leaves out any padding in the caller's
            // pitch.
            for (uint32_t row = 0; row < blocksHigh; ++row)
                memcpy(tight.data() + row * rowBytes, static_cast<const uint8_t*>(bytes) + row * bytesPerRow, rowBytes);
            glCompressedTexSubImage2D(target, GLint(level), GLint(region.origin.x), GLint(region.origin.y),
                                      GLsizei(region.size.width), GLsizei(region.size.height), format->internalFormat,
                                      GLsizei(tight.size()), tight.data());
        }
    }
    else
    {
        const size_t rowBytes = size_t(region.size.width) * format->bytesPerPixel;
        // GL takes the row pitch in texels and the image pitch in rows, so both must divide
        // evenly. With 4-byte texels a pitch of 256 works and 258 is refused.
        if (bytesPerRow < rowBytes || bytesPerRow % format->bytesPerPixel != 0 ||
            (region.size.depth > 1 && (bytesPerImage < bytesPerRow * region.size.height || bytesPerImage % bytesPerRow != 0)))
            MTLLayerError("replaceRegion refused (row or image pitch too short or not whole texels)");
        else
        {
            std::vector<uint8_t> converted;
            const void* source = bytes;
            if (format->swapRedBlue || format->conversion == MTLLayerConversion::RedInRGBA)
            {
                // The converted copy has tight rows, so the pitch settings in the other branch are
                // not needed for it.
                converted = ConvertedRows(*format, static_cast<const uint8_t*>(bytes), bytesPerRow, bytesPerImage, region);
                source = converted.data();
            }
            else
            {
                // A pitch of 256 bytes at 4 bytes a texel becomes a row length of 64, which makes
                // GL skip the padding itself.
                glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(bytesPerRow / format->bytesPerPixel));
                if (region.size.depth > 1)
                    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, GLint(bytesPerImage / bytesPerRow));
            }
            if (m_State->target == GL_TEXTURE_3D)
                glTexSubImage3D(target, GLint(level), GLint(region.origin.x), GLint(region.origin.y), GLint(region.origin.z),
                                GLsizei(region.size.width), GLsizei(region.size.height), GLsizei(region.size.depth),
                                format->format, format->type, source);
            else
                glTexSubImage2D(target, GLint(level), GLint(region.origin.x), GLint(region.origin.y),
                                GLsizei(region.size.width), GLsizei(region.size.height), format->format, format->type, source);
            // These settings belong to the context, not the texture, so leaving them set would
            // skew later uploads.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(m_State->target, 0);
}

void MTLTexture::getBytes(void* bytes, size_t bytesPerRow, const MTLRegion& region, uint32_t level) const
{
    getBytes(bytes, bytesPerRow, 0, region, level, 0);
}

// Reads a region back by attaching each layer to a temporary framebuffer and calling glReadPixels.
// The caller's framebuffer bindings are restored afterwards.
void MTLTexture::getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const MTLRegion& region, uint32_t level,
                          uint32_t slice) const
{
    const MTLLayerFormat* format = m_State->format;
    const uint32_t levelWidth = LevelSize(width(), level), levelHeight = LevelSize(height(), level);
    const uint32_t levelDepth = textureType() == MTLTextureType3D ? LevelSize(depth(), level) : 1;
    const char* refusal = nullptr;
    // Calling GLName here also refreshes a host-memory texture, so the bytes read back are its
    // current ones.
    if (!format || GLName() == 0)
        refusal = "the texture has no storage";
    else if (!bytes)
        refusal = "no destination";
    else if (textureType() == MTLTextureType2DMultisample ||
             (format->kind != MTLLayerFormatKind::Normalized && format->kind != MTLLayerFormatKind::Uint &&
              format->kind != MTLLayerFormatKind::Decoded))
        refusal = "multisample, depth, stencil and compressed textures are not read back";
    else if (level >= mipmapLevelCount() || region.origin.x + region.size.width > levelWidth ||
             region.origin.y + region.size.height > levelHeight || region.origin.z + region.size.depth > levelDepth ||
             bytesPerRow < size_t(region.size.width) * format->bytesPerPixel ||
             (region.size.depth > 1 && bytesPerImage < bytesPerRow * region.size.height))
        refusal = "the region lies outside the level or the pitch is too short";
    if (refusal)
    {
        MTLLayerError("getBytes refused (%s)", refusal);
        return;
    }
    if (!m_State->context->Use())
        return;
    GLint readFramebuffer = 0, drawFramebuffer = 0;
    // Binding to GL_FRAMEBUFFER replaces both the read and the draw binding, so both are saved.
    // Both are needed: MTLLayerAttach works on the draw side and glReadPixels on the read side.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Converted formats are stored in another shape, so they are read as RGBA bytes into a scratch
    // buffer and repacked. Others go straight into the caller's memory, with GL applying the row
    // pitch.
    const bool narrow = format->conversion != MTLLayerConversion::None;
    if (!narrow)
        glPixelStorei(GL_PACK_ROW_LENGTH, GLint(bytesPerRow / format->bytesPerPixel));
    // Holds one layer and is reused for each.
    std::vector<uint8_t> rgba(narrow ? size_t(region.size.width) * region.size.height * 4 : 0);
    for (uint32_t z = 0; z < region.size.depth; ++z)
    {
        // A 3D texture steps through its depth layers; otherwise the slice picks the cube face.
        MTLLayerAttach(GL_COLOR_ATTACHMENT0, *this, level, m_State->target == GL_TEXTURE_3D ? region.origin.z + z : slice);
        uint8_t* out = static_cast<uint8_t*>(bytes) + z * bytesPerImage;
        glReadPixels(GLint(region.origin.x), GLint(region.origin.y), GLsizei(region.size.width), GLsizei(region.size.height),
                     narrow ? GL_RGBA : format->format, narrow ? GL_UNSIGNED_BYTE : format->type, narrow ? rgba.data() : out);
        if (narrow)
            for (uint32_t y = 0; y < region.size.height; ++y)
                for (uint32_t x = 0; x < region.size.width; ++x)
                    NarrowTexel(*format, &rgba[(size_t(y) * region.size.width + x) * 4],
                                out + y * bytesPerRow + x * format->bytesPerPixel);
        // The upload exchanged red and blue, so the same exchange in place gives the caller back
        // the original order.
        if (format->swapRedBlue)
            for (uint32_t y = 0; y < region.size.height; ++y)
                for (uint32_t x = 0; x < region.size.width; ++x)
                    std::swap(out[y * bytesPerRow + x * 4], out[y * bytesPerRow + x * 4 + 2]);
    }
    // Logged without returning, so the pixel settings and framebuffers below are still put back.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        MTLLayerError("getBytes failed (GL error 0x%04X, format %u)", error, pixelFormat());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Restored before the temporary framebuffer is deleted, since deleting a bound one would reset
    // the binding to 0.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
    glDeleteFramebuffers(1, &framebuffer);
}
