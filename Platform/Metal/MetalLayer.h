#pragma once

// The layer's internals, shared by its source files only.

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <map>
#include <memory>
#include <vector>

#include "Platform/Metal/Metal.h"

// Errors are logged with this prefix and the call refused.
void MTLLayerError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The GL context behind a device; every GL object of the layer keeps it alive. Use makes it the
// thread's current context when it is not.
struct MTLLayerContext
{
    std::unique_ptr<MTLGLContext> context;
    void* native = nullptr;
    PFNGLBUFFERSTORAGEEXTPROC bufferStorage = nullptr;
    bool anisotropy = false;
    // The flipped copy of the last presented picture that the presenter reads.
    GLuint presentTexture = 0;
    GLuint presentFramebuffer = 0;
    uint32_t presentWidth = 0;
    uint32_t presentHeight = 0;
    GLenum presentFormat = 0;
    // The vertex array every draw sets up, and GL's alignment of uniform buffer bindings.
    GLuint vertexArray = 0;
    GLint uniformAlignment = 256;
    ~MTLLayerContext();
    bool Use();
    // For releasing objects: without a context to make current (as at process exit, after the
    // driver went) there is nothing to release, and nothing is logged.
    bool UseForRelease();
};

// Hands a presented texture to the presenter and keeps it for read-back.
void MTLLayerPresent(const std::shared_ptr<MTLTexture>& texture);

// The layer's context of the default device (null when none lives): host-memory textures,
// which no device made, upload through it.
std::shared_ptr<MTLLayerContext> MTLLayerCurrentContext();

enum class MTLLayerFormatKind : uint8_t
{
    Normalized, // unorm, snorm and float formats: cleared and read as floats
    Uint,
    Depth,
    Stencil,
    Compressed, // GL block formats (ETC2, EAC), 4 x 4 texel blocks
    Decoded, // PVRTC: stored as RGBA8, decoded on upload
};

// Formats GL stores or reads otherwise than the interface lays them out.
enum class MTLLayerConversion : uint8_t
{
    None,
    ReadAs8888, // 1-5-5-5 words: GL reads them back only as RGBA bytes
    RedInRGBA, // sRGB red: GL renders sRGB only with four channels
};

struct MTLLayerFormat
{
    uint32_t metal;
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    uint8_t bytesPerPixel; // per 4 x 4 block for compressed formats
    MTLLayerFormatKind kind;
    bool swapRedBlue;
    bool alphaOnly;
    bool renderable;
    MTLLayerConversion conversion = MTLLayerConversion::None;
};

// Null for formats the layer does not store.
const MTLLayerFormat* MTLLayerFindFormat(uint32_t metalFormat);

struct MTLLayerTextureState
{
    std::shared_ptr<MTLLayerContext> context;
    const MTLLayerFormat* format = nullptr;
    GLuint name = 0;
    GLenum target = 0;
    // A stencil texture made beside this depth texture: a pass with both uses this texture's
    // packed stencil, as GL refuses separate depth and stencil attachments.
    std::weak_ptr<MTLTexture> pairedStencil;
};

// The GL target a face or slice of a texture is attached or uploaded as.
GLenum MTLLayerFaceTarget(const MTLLayerTextureState& state, uint32_t slice);
// Attaches a level and slice (or depth plane) of a texture to the bound draw framebuffer.
void MTLLayerAttach(GLenum attachment, const MTLTexture& texture, uint32_t level, uint32_t slice);

struct MTLLayerLibrarySource;
struct MTLLayerFunctionSource;

struct MTLLayerLibraryState
{
    std::shared_ptr<MTLLayerContext> context;
    std::unique_ptr<MTLLayerLibrarySource> source;
    // One compiled GL shader per function, in the source's order.
    std::vector<GLuint> shaders;
    std::map<std::string, std::shared_ptr<MTLSamplerState>> samplers;
    ~MTLLayerLibraryState();
};

struct MTLLayerFunctionState
{
    std::shared_ptr<MTLLayerLibraryState> library;
    const MTLLayerFunctionSource* source = nullptr;
    GLuint shader = 0;
};

struct MTLLayerPipelineState
{
    std::shared_ptr<MTLLayerContext> context;
    MTLRenderPipelineDescriptor descriptor;
    GLuint program = 0;
    GLint vertexBase = -1;
    GLint fragmentBase = -1;
    ~MTLLayerPipelineState();
};

struct MTLLayerBufferBinding
{
    std::shared_ptr<MTLBuffer> buffer;
    size_t offset = 0;
};

// A render pass and the draw state of its encoder.
struct MTLLayerPassState
{
    std::shared_ptr<MTLLayerContext> context;
    GLuint framebuffer = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    MTLRenderPassDescriptor descriptor;
    bool hasStencil = false;

    MTLViewport viewport;
    MTLScissorRect scissor;
    std::shared_ptr<MTLRenderPipelineState> pipeline;
    bool pipelineRefused = false;
    std::shared_ptr<MTLDepthStencilState> depthStencil;
    uint32_t stencilReference = 0;
    uint32_t cullMode = MTLCullModeNone;
    uint32_t winding = MTLWindingClockwise;
    float depthBias = 0;
    float slopeScale = 0;
    // By stage: 0 vertex, 1 fragment.
    std::array<std::array<MTLLayerBufferBinding, MTLVertexDescriptor::kCount>, 2> buffers;
    std::array<std::array<std::shared_ptr<MTLTexture>, 32>, 2> textures;
    std::array<std::array<std::shared_ptr<MTLSamplerState>, 16>, 2> samplers;
};
