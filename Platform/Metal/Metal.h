#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The GPU interface the Metal back end and the shell call, executed on an OpenGL ES 3.1 context
// (Mesa) that a factory installed by the shell provides: devices, buffers, textures, samplers,
// render passes, blits, command buffers and presentable layers. Selectors are methods; a
// std::shared_ptr is a strong reference. Main thread only; the context must stay the current one
// of that thread while the layer works (it makes it current itself when it was not).
//
// Execution is immediate: a pass, a clear or a copy issues its GL work when it is encoded, and a
// commit flushes and fences. Memory keeps the interface's layout: row 0 of every texture and every
// render target is the top of the picture (only the presenter flips). BGRA formats are stored as
// RGBA and swapped on upload and read-back; packed 16- and 32-bit formats name their fields from
// the low bits, which is GL's own order for each of them, so they go to GL unconverted. Not
// implemented: heaps, argument buffers, compute, tessellation, private storage (every buffer is
// shared), texture views, depth resolve.

enum MTLPixelFormat : uint32_t
{
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatA8Unorm = 1,
    MTLPixelFormatR8Unorm = 10,
    MTLPixelFormatR8Unorm_sRGB = 11,
    MTLPixelFormatR16Unorm = 20,
    MTLPixelFormatR16Float = 25,
    MTLPixelFormatB5G6R5Unorm = 40,
    MTLPixelFormatA1BGR5Unorm = 41,
    MTLPixelFormatABGR4Unorm = 42,
    MTLPixelFormatR32Uint = 53,
    MTLPixelFormatR32Float = 55,
    MTLPixelFormatRG16Float = 65,
    MTLPixelFormatRGBA8Unorm = 70,
    MTLPixelFormatRGBA8Unorm_sRGB = 71,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatRGB10A2Unorm = 90,
    MTLPixelFormatRG11B10Float = 92,
    MTLPixelFormatRG32Uint = 103,
    MTLPixelFormatRG32Float = 105,
    MTLPixelFormatRGBA16Float = 115,
    MTLPixelFormatRGBA32Uint = 123,
    MTLPixelFormatRGBA32Float = 125,
    MTLPixelFormatPVRTC_RGB_2BPP = 160,
    MTLPixelFormatPVRTC_RGB_2BPP_sRGB = 161,
    MTLPixelFormatPVRTC_RGB_4BPP = 162,
    MTLPixelFormatPVRTC_RGB_4BPP_sRGB = 163,
    MTLPixelFormatPVRTC_RGBA_2BPP = 164,
    MTLPixelFormatPVRTC_RGBA_2BPP_sRGB = 165,
    MTLPixelFormatPVRTC_RGBA_4BPP = 166,
    MTLPixelFormatPVRTC_RGBA_4BPP_sRGB = 167,
    MTLPixelFormatEAC_R11Unorm = 170,
    MTLPixelFormatEAC_R11Snorm = 172,
    MTLPixelFormatEAC_RG11Unorm = 174,
    MTLPixelFormatEAC_RG11Snorm = 176,
    MTLPixelFormatEAC_RGBA8 = 178,
    MTLPixelFormatEAC_RGBA8_sRGB = 179,
    MTLPixelFormatETC2_RGB8 = 180,
    MTLPixelFormatETC2_RGB8_sRGB = 181,
    MTLPixelFormatETC2_RGB8A1 = 182,
    MTLPixelFormatETC2_RGB8A1_sRGB = 183,
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatStencil8 = 253,
};

enum MTLTextureType : uint32_t
{
    MTLTextureType2D = 2,
    MTLTextureType2DMultisample = 4,
    MTLTextureTypeCube = 5,
    MTLTextureType3D = 7,
};

enum MTLLoadAction : uint32_t
{
    MTLLoadActionDontCare = 0,
    MTLLoadActionLoad = 1,
    MTLLoadActionClear = 2,
};

enum MTLStoreAction : uint32_t
{
    MTLStoreActionDontCare = 0,
    MTLStoreActionStore = 1,
    MTLStoreActionMultisampleResolve = 2,
};

enum MTLSamplerMinMagFilter : uint32_t
{
    MTLSamplerMinMagFilterNearest = 0,
    MTLSamplerMinMagFilterLinear = 1,
};

enum MTLSamplerMipFilter : uint32_t
{
    MTLSamplerMipFilterNotMipmapped = 0,
    MTLSamplerMipFilterNearest = 1,
    MTLSamplerMipFilterLinear = 2,
};

enum MTLSamplerAddressMode : uint32_t
{
    MTLSamplerAddressModeClampToEdge = 0,
    MTLSamplerAddressModeMirrorClampToEdge = 1,
    MTLSamplerAddressModeRepeat = 2,
    MTLSamplerAddressModeMirrorRepeat = 3,
};

enum MTLCommandBufferStatus : uint32_t
{
    MTLCommandBufferStatusNotEnqueued = 0,
    MTLCommandBufferStatusCommitted = 2,
    MTLCommandBufferStatusCompleted = 4,
};

struct MTLOrigin
{
    uint32_t x = 0, y = 0, z = 0;
};

struct MTLSize
{
    uint32_t width = 0, height = 0, depth = 0;
};

struct MTLRegion
{
    MTLOrigin origin;
    MTLSize size;
};

inline MTLRegion MTLRegionMake2D(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return {{x, y, 0}, {width, height, 1}};
}

struct MTLClearColor
{
    double red = 0, green = 0, blue = 0, alpha = 1;
};

struct MTLViewport
{
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};

struct MTLScissorRect
{
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

// Bytes a texel of an uncompressed format takes; 0 for compressed and unknown formats.
uint32_t MTLPixelFormatBytesPerPixel(uint32_t format);

struct MTLTextureDescriptor
{
    uint32_t textureType = MTLTextureType2D;
    uint32_t pixelFormat = MTLPixelFormatRGBA8Unorm;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 1;
    uint32_t sampleCount = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t arrayLength = 1;

    // A 2D description; mipmapped asks for the full chain down to 1 x 1.
    static MTLTextureDescriptor texture2DDescriptorWithPixelFormat(uint32_t format, uint32_t width, uint32_t height,
                                                                   bool mipmapped);
};

class MTLDevice;
struct MTLLayerContext;
struct MTLLayerTextureState;

// A texture: its description, a label and its GL storage (immutable, with the description's
// levels). A texture made over host memory (the video texture caches) keeps that memory, and
// whoever owns it, alive; its bytes are uploaded whenever a pass or a draw uses the texture.
class MTLTexture
{
public:
    // A texture over host memory of the description's first level (tightly packed rows).
    MTLTexture(const MTLTextureDescriptor& descriptor, std::shared_ptr<uint8_t> bytes, size_t length);
    MTLTexture(const MTLTexture&) = delete;
    MTLTexture& operator=(const MTLTexture&) = delete;
    ~MTLTexture();

    uint32_t textureType() const { return m_Descriptor.textureType; }
    uint32_t pixelFormat() const { return m_Descriptor.pixelFormat; }
    uint32_t width() const { return m_Descriptor.width; }
    uint32_t height() const { return m_Descriptor.height; }
    uint32_t depth() const { return m_Descriptor.depth; }
    uint32_t sampleCount() const { return m_Descriptor.sampleCount; }
    uint32_t mipmapLevelCount() const { return m_Descriptor.mipmapLevelCount; }
    uint32_t arrayLength() const { return m_Descriptor.arrayLength; }
    std::string label;

    // Host memory of a texture made over it; null otherwise.
    uint8_t* contents() { return m_Bytes.get(); }
    size_t length() const { return m_Length; }

    // Writes a region of a level (and cube face or slice). bytesPerRow is the source's row pitch,
    // bytesPerImage its pitch between depth planes (3D regions). Compressed formats take whole
    // blocks with bytesPerRow the bytes of one row of blocks; PVRTC takes whole levels with both
    // pitches 0. A region outside the level, or a pitch shorter than its rows, is refused.
    void replaceRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                       size_t bytesPerImage);
    void replaceRegion(const MTLRegion& region, uint32_t level, const void* bytes, size_t bytesPerRow);
    // Reads a region back, row 0 first; uncompressed single-sample formats only (others log and
    // leave the destination alone).
    void getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const MTLRegion& region, uint32_t level,
                  uint32_t slice) const;
    void getBytes(void* bytes, size_t bytesPerRow, const MTLRegion& region, uint32_t level) const;

    // The layer's own: the GL texture (0 when it could not be made) after uploading host bytes.
    uint32_t GLName() const;
    const std::shared_ptr<MTLLayerTextureState>& LayerState() const { return m_State; }

private:
    friend class MTLDevice;
    MTLTexture(const MTLTextureDescriptor& descriptor, std::shared_ptr<MTLLayerTextureState> state);

    MTLTextureDescriptor m_Descriptor;
    std::shared_ptr<MTLLayerTextureState> m_State;
    std::shared_ptr<uint8_t> m_Bytes;
    size_t m_Length = 0;
};

struct MTLLayerBufferState;

// A buffer in shared storage: a GL buffer mapped persistently and coherently, so writes through
// contents reach the GPU without a flush. Its memory must not be rewritten while a committed
// command buffer that reads it has not completed.
class MTLBuffer
{
public:
    MTLBuffer(const MTLBuffer&) = delete;
    MTLBuffer& operator=(const MTLBuffer&) = delete;
    ~MTLBuffer();
    uint8_t* contents() { return m_Contents; }
    size_t length() const { return m_Length; }
    std::string label;
    uint32_t GLName() const { return m_Name; }

private:
    friend class MTLDevice;
    MTLBuffer() = default;
    std::shared_ptr<MTLLayerContext> m_Context;
    uint32_t m_Name = 0;
    uint8_t* m_Contents = nullptr;
    size_t m_Length = 0;
};

struct MTLSamplerDescriptor
{
    uint32_t minFilter = MTLSamplerMinMagFilterNearest;
    uint32_t magFilter = MTLSamplerMinMagFilterNearest;
    uint32_t mipFilter = MTLSamplerMipFilterNotMipmapped;
    uint32_t maxAnisotropy = 1;
    uint32_t sAddressMode = MTLSamplerAddressModeClampToEdge;
    uint32_t tAddressMode = MTLSamplerAddressModeClampToEdge;
    uint32_t rAddressMode = MTLSamplerAddressModeClampToEdge;
    std::string label;
};

// A GL sampler object with the descriptor's settings.
class MTLSamplerState
{
public:
    MTLSamplerState(const MTLSamplerState&) = delete;
    MTLSamplerState& operator=(const MTLSamplerState&) = delete;
    ~MTLSamplerState();
    const std::string& label() const { return m_Label; }
    uint32_t GLName() const { return m_Name; }

private:
    friend class MTLDevice;
    MTLSamplerState() = default;
    std::shared_ptr<MTLLayerContext> m_Context;
    uint32_t m_Name = 0;
    std::string m_Label;
};

enum MTLVertexFormat : uint32_t
{
    MTLVertexFormatInvalid = 0,
    MTLVertexFormatUChar2 = 1,
    MTLVertexFormatUChar3 = 2,
    MTLVertexFormatUChar4 = 3,
    MTLVertexFormatUChar2Normalized = 7,
    MTLVertexFormatUChar3Normalized = 8,
    MTLVertexFormatUChar4Normalized = 9,
    MTLVertexFormatShort2 = 16,
    MTLVertexFormatShort4 = 18,
    MTLVertexFormatHalf2 = 25,
    MTLVertexFormatHalf3 = 26,
    MTLVertexFormatHalf4 = 27,
    MTLVertexFormatFloat = 28,
    MTLVertexFormatFloat2 = 29,
    MTLVertexFormatFloat3 = 30,
    MTLVertexFormatFloat4 = 31,
    MTLVertexFormatInt = 32,
    MTLVertexFormatUInt = 36,
};

enum MTLVertexStepFunction : uint32_t
{
    MTLVertexStepFunctionConstant = 0,
    MTLVertexStepFunctionPerVertex = 1,
    MTLVertexStepFunctionPerInstance = 2,
};

enum MTLPrimitiveType : uint32_t
{
    MTLPrimitiveTypePoint = 0,
    MTLPrimitiveTypeLine = 1,
    MTLPrimitiveTypeLineStrip = 2,
    MTLPrimitiveTypeTriangle = 3,
    MTLPrimitiveTypeTriangleStrip = 4,
};

enum MTLIndexType : uint32_t
{
    MTLIndexTypeUInt16 = 0,
    MTLIndexTypeUInt32 = 1,
};

enum MTLCompareFunction : uint32_t
{
    MTLCompareFunctionNever = 0,
    MTLCompareFunctionLess = 1,
    MTLCompareFunctionEqual = 2,
    MTLCompareFunctionLessEqual = 3,
    MTLCompareFunctionGreater = 4,
    MTLCompareFunctionNotEqual = 5,
    MTLCompareFunctionGreaterEqual = 6,
    MTLCompareFunctionAlways = 7,
};

enum MTLStencilOperation : uint32_t
{
    MTLStencilOperationKeep = 0,
    MTLStencilOperationZero = 1,
    MTLStencilOperationReplace = 2,
    MTLStencilOperationIncrementClamp = 3,
    MTLStencilOperationDecrementClamp = 4,
    MTLStencilOperationInvert = 5,
    MTLStencilOperationIncrementWrap = 6,
    MTLStencilOperationDecrementWrap = 7,
};

enum MTLBlendFactor : uint32_t
{
    MTLBlendFactorZero = 0,
    MTLBlendFactorOne = 1,
    MTLBlendFactorSourceColor = 2,
    MTLBlendFactorOneMinusSourceColor = 3,
    MTLBlendFactorSourceAlpha = 4,
    MTLBlendFactorOneMinusSourceAlpha = 5,
    MTLBlendFactorDestinationColor = 6,
    MTLBlendFactorOneMinusDestinationColor = 7,
    MTLBlendFactorDestinationAlpha = 8,
    MTLBlendFactorOneMinusDestinationAlpha = 9,
    MTLBlendFactorSourceAlphaSaturated = 10,
};

enum MTLBlendOperation : uint32_t
{
    MTLBlendOperationAdd = 0,
    MTLBlendOperationSubtract = 1,
    MTLBlendOperationReverseSubtract = 2,
    MTLBlendOperationMin = 3,
    MTLBlendOperationMax = 4,
};

enum MTLColorWriteMask : uint32_t
{
    MTLColorWriteMaskNone = 0,
    MTLColorWriteMaskAlpha = 1,
    MTLColorWriteMaskBlue = 2,
    MTLColorWriteMaskGreen = 4,
    MTLColorWriteMaskRed = 8,
    MTLColorWriteMaskAll = 15,
};

enum MTLCullMode : uint32_t
{
    MTLCullModeNone = 0,
    MTLCullModeFront = 1,
    MTLCullModeBack = 2,
};

enum MTLWinding : uint32_t
{
    MTLWindingClockwise = 0,
    MTLWindingCounterClockwise = 1,
};

enum MTLTriangleFillMode : uint32_t
{
    MTLTriangleFillModeFill = 0,
    MTLTriangleFillModeLines = 1,
};

// A failure the layer reports to its caller.
struct MTLError
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

struct MTLCompileOptions
{
};

struct MTLLayerFunctionState;

// A function of a library. One made by name alone has no code (pipelines refuse it).
class MTLFunction
{
public:
    explicit MTLFunction(std::string name) : m_Name(std::move(name)) {}
    const std::string& name() const { return m_Name; }
    const std::shared_ptr<MTLLayerFunctionState>& LayerState() const { return m_State; }

private:
    friend class MTLLibrary;
    std::string m_Name;
    std::shared_ptr<MTLLayerFunctionState> m_State;
};

struct MTLLayerLibraryState;

// The translated functions of a source text (ShadingLanguage.md).
class MTLLibrary
{
public:
    // Null for a name the library has no function of.
    std::shared_ptr<MTLFunction> newFunctionWithName(const std::string& name) const;
    std::vector<std::string> functionNames() const;
    std::string label;

private:
    friend class MTLDevice;
    std::shared_ptr<MTLLayerLibraryState> m_State;
};

struct MTLVertexAttributeDescriptor
{
    uint32_t format = MTLVertexFormatInvalid;
    uint32_t offset = 0;
    uint32_t bufferIndex = 0;
};

struct MTLVertexBufferLayoutDescriptor
{
    uint32_t stride = 0;
    uint32_t stepFunction = MTLVertexStepFunctionPerVertex;
    uint32_t stepRate = 1;
};

// How vertex inputs (by attribute index) read the vertex buffers (by buffer index).
class MTLVertexDescriptor
{
public:
    static constexpr uint32_t kCount = 31;
    static std::shared_ptr<MTLVertexDescriptor> vertexDescriptor() { return std::make_shared<MTLVertexDescriptor>(); }
    std::array<MTLVertexAttributeDescriptor, kCount> attributes;
    std::array<MTLVertexBufferLayoutDescriptor, kCount> layouts;
};

struct MTLRenderPipelineColorAttachmentDescriptor
{
    uint32_t pixelFormat = MTLPixelFormatInvalid;
    bool blendingEnabled = false;
    uint32_t sourceRGBBlendFactor = MTLBlendFactorOne;
    uint32_t destinationRGBBlendFactor = MTLBlendFactorZero;
    uint32_t rgbBlendOperation = MTLBlendOperationAdd;
    uint32_t sourceAlphaBlendFactor = MTLBlendFactorOne;
    uint32_t destinationAlphaBlendFactor = MTLBlendFactorZero;
    uint32_t alphaBlendOperation = MTLBlendOperationAdd;
    uint32_t writeMask = MTLColorWriteMaskAll;
};

struct MTLRenderPipelineDescriptor
{
    std::shared_ptr<MTLFunction> vertexFunction;
    std::shared_ptr<MTLFunction> fragmentFunction;
    std::shared_ptr<MTLVertexDescriptor> vertexDescriptor;
    std::array<MTLRenderPipelineColorAttachmentDescriptor, 8> colorAttachments;
    uint32_t depthAttachmentPixelFormat = MTLPixelFormatInvalid;
    uint32_t stencilAttachmentPixelFormat = MTLPixelFormatInvalid;
    uint32_t sampleCount = 1;
    std::string label;
};

struct MTLLayerPipelineState;

// A linked GL program with the descriptor's blending, formats and vertex layout.
class MTLRenderPipelineState
{
public:
    const std::string& label() const { return m_Label; }
    const std::shared_ptr<MTLLayerPipelineState>& LayerState() const { return m_State; }

private:
    friend class MTLDevice;
    MTLRenderPipelineState() = default;
    std::string m_Label;
    std::shared_ptr<MTLLayerPipelineState> m_State;
};

struct MTLStencilDescriptor
{
    uint32_t stencilCompareFunction = MTLCompareFunctionAlways;
    uint32_t stencilFailureOperation = MTLStencilOperationKeep;
    uint32_t depthFailureOperation = MTLStencilOperationKeep;
    uint32_t depthStencilPassOperation = MTLStencilOperationKeep;
    uint32_t readMask = 0xFFFFFFFF;
    uint32_t writeMask = 0xFFFFFFFF;
};

struct MTLDepthStencilDescriptor
{
    uint32_t depthCompareFunction = MTLCompareFunctionAlways;
    bool depthWriteEnabled = false;
    // Null: the face passes and keeps its stencil.
    std::shared_ptr<MTLStencilDescriptor> frontFaceStencil;
    std::shared_ptr<MTLStencilDescriptor> backFaceStencil;
    std::string label;
};

class MTLDepthStencilState
{
public:
    const std::string& label() const { return m_Descriptor.label; }
    const MTLDepthStencilDescriptor& descriptor() const { return m_Descriptor; }

private:
    friend class MTLDevice;
    MTLDepthStencilState() = default;
    MTLDepthStencilDescriptor m_Descriptor;
};

struct MTLRenderPassAttachmentDescriptor
{
    std::shared_ptr<MTLTexture> texture;
    uint32_t level = 0;
    uint32_t slice = 0;
    uint32_t depthPlane = 0;
    uint32_t loadAction = MTLLoadActionDontCare;
    uint32_t storeAction = MTLStoreActionDontCare;
    std::shared_ptr<MTLTexture> resolveTexture;
    uint32_t resolveLevel = 0;
    uint32_t resolveSlice = 0;
};

struct MTLRenderPassColorAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    MTLClearColor clearColor = {0, 0, 0, 1};
};

struct MTLRenderPassDepthAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    double clearDepth = 1.0;
};

struct MTLRenderPassStencilAttachmentDescriptor : MTLRenderPassAttachmentDescriptor
{
    uint32_t clearStencil = 0;
};

// The eight colour attachments of a pass; an entry is made on first access, as the interface's
// array always answers one.
class MTLRenderPassColorAttachmentDescriptorArray
{
public:
    static constexpr uint32_t kCount = 8;
    MTLRenderPassColorAttachmentDescriptorArray() = default;
    MTLRenderPassColorAttachmentDescriptorArray(const MTLRenderPassColorAttachmentDescriptorArray& other) { *this = other; }
    MTLRenderPassColorAttachmentDescriptorArray& operator=(const MTLRenderPassColorAttachmentDescriptorArray& other);
    MTLRenderPassColorAttachmentDescriptor& operator[](uint32_t index);
    void setObject(const MTLRenderPassColorAttachmentDescriptor& attachment, uint32_t index);
    // The entry, or null when it was never accessed or set.
    const MTLRenderPassColorAttachmentDescriptor* existing(uint32_t index) const;

private:
    std::array<std::unique_ptr<MTLRenderPassColorAttachmentDescriptor>, kCount> m_Entries;
};

struct MTLRenderPassDescriptor
{
    MTLRenderPassColorAttachmentDescriptorArray colorAttachments;
    MTLRenderPassDepthAttachmentDescriptor depthAttachment;
    MTLRenderPassStencilAttachmentDescriptor stencilAttachment;
    void setDepthAttachment(const MTLRenderPassDepthAttachmentDescriptor& attachment) { depthAttachment = attachment; }
    void setStencilAttachment(const MTLRenderPassStencilAttachmentDescriptor& attachment) { stencilAttachment = attachment; }
};

class MTLCommandBuffer;
struct MTLLayerPassState;

// A render pass in progress: its attachments are bound (and cleared as their load actions ask)
// when it is made; endEncoding resolves and discards as the store actions ask. Viewport and
// scissor start at the size of the first attachment.
class MTLRenderCommandEncoder
{
public:
    MTLRenderCommandEncoder(const MTLRenderCommandEncoder&) = delete;
    MTLRenderCommandEncoder& operator=(const MTLRenderCommandEncoder&) = delete;
    ~MTLRenderCommandEncoder();
    std::string label;
    void setViewport(const MTLViewport& viewport);
    void setScissorRect(const MTLScissorRect& rect);

    // Draw state, applied at each draw. Buffer index 0 of a stage is its constant block; vertex
    // inputs read the buffers their layouts name. Texture index n is GL unit n (16 + n for the
    // vertex stage), sampled with the sampler its function pairs it with.
    void setRenderPipelineState(const std::shared_ptr<MTLRenderPipelineState>& state);
    void setDepthStencilState(const std::shared_ptr<MTLDepthStencilState>& state);
    void setStencilReferenceValue(uint32_t value);
    void setCullMode(uint32_t mode);
    void setFrontFacingWinding(uint32_t winding);
    void setDepthBias(float depthBias, float slopeScale, float clamp);
    // GL ES has no line fill: triangles are drawn filled whatever the mode (logged once).
    void setTriangleFillMode(uint32_t mode);
    void setVertexBuffer(const std::shared_ptr<MTLBuffer>& buffer, size_t offset, uint32_t index);
    void setFragmentBuffer(const std::shared_ptr<MTLBuffer>& buffer, size_t offset, uint32_t index);
    void setVertexTexture(const std::shared_ptr<MTLTexture>& texture, uint32_t index);
    void setFragmentTexture(const std::shared_ptr<MTLTexture>& texture, uint32_t index);
    void setVertexSamplerState(const std::shared_ptr<MTLSamplerState>& sampler, uint32_t index);
    void setFragmentSamplerState(const std::shared_ptr<MTLSamplerState>& sampler, uint32_t index);
    // Strips restart at index 0xFFFF (0xFFFFFFFF for 32-bit indices); lists do not. Without a
    // pipeline, or with one whose attachment formats or sample count differ from the pass's,
    // nothing is drawn (logged).
    void drawPrimitives(uint32_t primitiveType, uint32_t vertexStart, uint32_t vertexCount);
    void drawIndexedPrimitives(uint32_t primitiveType, uint32_t indexCount, uint32_t indexType,
                               const std::shared_ptr<MTLBuffer>& indexBuffer, size_t indexBufferOffset);
    void endEncoding();
    bool ended() const { return m_Ended; }

private:
    friend class MTLCommandBuffer;
    MTLRenderCommandEncoder() = default;
    bool PrepareDraw();
    std::unique_ptr<MTLLayerPassState> m_Pass;
    bool m_Ended = false;
};

// Copies between textures and mipmap generation, issued when called.
class MTLBlitCommandEncoder
{
public:
    void generateMipmapsForTexture(const std::shared_ptr<MTLTexture>& texture);
    void copyFromTexture(const std::shared_ptr<MTLTexture>& source, uint32_t sourceSlice, uint32_t sourceLevel,
                         MTLOrigin sourceOrigin, MTLSize sourceSize, const std::shared_ptr<MTLTexture>& destination,
                         uint32_t destinationSlice, uint32_t destinationLevel, MTLOrigin destinationOrigin);
    void endEncoding() {}
};

class CAMetalDrawable;

// A command buffer. commit flushes the GL work issued through it and sets a fence; handlers added
// before the commit run once, on the main thread, the first time the layer finds the fence
// signalled (at a later commit, a new command buffer of the queue, or waitUntilCompleted).
// Drawables it is asked to present reach the presenter at the commit.
class MTLCommandBuffer : public std::enable_shared_from_this<MTLCommandBuffer>
{
public:
    MTLCommandBuffer(const MTLCommandBuffer&) = delete;
    MTLCommandBuffer& operator=(const MTLCommandBuffer&) = delete;
    ~MTLCommandBuffer();
    std::string label;

    // Null (with a logged error) when a pass of this buffer is still encoding.
    std::shared_ptr<MTLRenderCommandEncoder> renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor& descriptor);
    std::shared_ptr<MTLBlitCommandEncoder> blitCommandEncoder();
    void presentDrawable(const std::shared_ptr<CAMetalDrawable>& drawable);
    void addCompletedHandler(std::function<void(MTLCommandBuffer*)> handler);
    void commit();
    void waitUntilCompleted();
    uint32_t status() const { return m_Status; }

    const std::vector<std::shared_ptr<CAMetalDrawable>>& presentedDrawables() const { return m_Presented; }
    bool committed() const { return m_Status != MTLCommandBufferStatusNotEnqueued; }

    // The layer's own: true once the fence signalled, running the handlers then (wait: block).
    bool PollCompletion(bool wait);

private:
    friend class MTLCommandQueue;
    MTLCommandBuffer() = default;
    std::shared_ptr<MTLLayerContext> m_Context;
    std::weak_ptr<MTLRenderCommandEncoder> m_OpenEncoder;
    std::vector<std::shared_ptr<CAMetalDrawable>> m_Presented;
    std::vector<std::function<void(MTLCommandBuffer*)>> m_Handlers;
    void* m_Fence = nullptr;
    uint32_t m_Status = MTLCommandBufferStatusNotEnqueued;
};

class MTLCommandQueue
{
public:
    std::shared_ptr<MTLCommandBuffer> commandBuffer();
    std::string label;

private:
    friend class MTLDevice;
    std::shared_ptr<MTLLayerContext> m_Context;
};

// A class of the framework, known by name.
class MTLClass
{
public:
    explicit MTLClass(const char* name) : m_Name(name) {}
    const char* name() const { return m_Name; }

private:
    const char* m_Name;
};

// The framework bundle: classNamed answers its descriptor classes, null for any other name.
class MTLFrameworkBundle
{
public:
    const MTLClass* classNamed(const std::string& name) const;
};
const MTLFrameworkBundle& MTLGetFrameworkBundle();

// The GL ES context the layer draws with, made by the factory the shell installs.
class MTLGLContext
{
public:
    virtual ~MTLGLContext() = default;
    virtual bool MakeCurrent() = 0;
};
using MTLContextFactory = std::function<std::unique_ptr<MTLGLContext>()>;

class MTLDevice
{
public:
    // A device without a context: it makes no GL objects (answers null) and serves only textures
    // over host memory. Devices with a context come from MTLCreateSystemDefaultDevice.
    MTLDevice() = default;
    MTLDevice(const MTLDevice&) = delete;
    MTLDevice& operator=(const MTLDevice&) = delete;

    const std::string& name() const { return m_Name; }
    std::shared_ptr<MTLCommandQueue> newCommandQueue();
    // Null (logged) for a description GL cannot store: an unknown format, a zero size, samples
    // other than 1 outside 2D multisample textures or above the context's limit, non-square or
    // 3D-sized cube maps, more levels than the size has.
    std::shared_ptr<MTLTexture> newTextureWithDescriptor(const MTLTextureDescriptor& descriptor);
    // Options: 0 (shared storage) only. Null for a zero length.
    std::shared_ptr<MTLBuffer> newBufferWithLength(size_t length, uint32_t options);
    std::shared_ptr<MTLBuffer> newBufferWithBytes(const void* bytes, size_t length, uint32_t options);
    std::shared_ptr<MTLSamplerState> newSamplerStateWithDescriptor(const MTLSamplerDescriptor& descriptor);
    // Translates and compiles the text. Null with the error for text outside the subset (its
    // description "line N: ..."); a library whose text had warnings comes with them in the error.
    std::shared_ptr<MTLLibrary> newLibraryWithSource(const std::string& source, const MTLCompileOptions* options,
                                                     std::shared_ptr<MTLError>* error);
    // Null with the error when the functions are missing or without code, or do not link.
    std::shared_ptr<MTLRenderPipelineState> newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor& descriptor,
                                                                                 std::shared_ptr<MTLError>* error);
    std::shared_ptr<MTLDepthStencilState> newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor& descriptor);
    bool supportsTextureSampleCount(uint32_t count) const;

    // The layer's own.
    bool HasContext() const { return m_Context != nullptr; }
    const std::shared_ptr<MTLLayerContext>& Context() const { return m_Context; }

private:
    friend std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice();
    std::shared_ptr<MTLLayerContext> m_Context;
    std::string m_Name;
    uint32_t m_MaxSamples = 1;
    // The last depth texture made, so that a stencil texture made next beside it is paired with it.
    std::weak_ptr<MTLTexture> m_LastDepthTexture;
};

// Installs the factory the default device takes its context from (an empty one removes it).
void MTLSetContextFactory(MTLContextFactory factory);
bool MTLHasContextFactory();
// The system's default device, one per process while it lives: null without a factory, when the
// factory makes no context, or when the context lacks OpenGL ES 3.1 or GL_EXT_buffer_storage.
std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice();
// Whether a context of that version and extension list (space-separated) can carry the layer.
bool MTLContextSupportsLayer(int major, int minor, const std::string& extensions);
// Tests: installs (true) a factory of headless contexts on Mesa's software EGL device, or removes
// the factory (false).
void MTLForceSystemDefaultDevice(bool force);

// Where presented drawables go: the presenter gets a framebuffer holding the picture in GL's
// order (bottom row first) and its size, on the layer's context. Without one a present only keeps
// the texture for read-back.
using MTLPresenter = std::function<void(uint32_t framebuffer, uint32_t width, uint32_t height)>;
void MTLSetPresenter(MTLPresenter presenter);
// The texture of the last presented drawable, held until the next present or until the presenter
// is removed; null before the first present.
std::shared_ptr<MTLTexture> MTLLastPresentedTexture();

// PVRTC is not a GL format: its levels are decoded to RGBA8 by the decoder the engine installs
// (format, width, height, source, destination of width x height x 4 bytes) -> success. Without
// one, PVRTC uploads are refused.
using MTLPVRTCDecoder = std::function<bool(uint32_t format, uint32_t width, uint32_t height, const void* source,
                                           uint8_t* destination)>;
void MTLSetPVRTCDecoder(MTLPVRTCDecoder decoder);

// A drawable of a layer: one texture to present (a drawable may come without one).
class CAMetalDrawable
{
public:
    explicit CAMetalDrawable(std::shared_ptr<MTLTexture> texture) : m_Texture(std::move(texture)) {}
    const std::shared_ptr<MTLTexture>& texture() const { return m_Texture; }

private:
    std::shared_ptr<MTLTexture> m_Texture;
};

// A view's layer of drawables: their pixel format and size, and the layer's settings. Each
// nextDrawable is a drawable with a texture of the layer's size and format that no other drawable
// holds (the layer recycles up to three), unless a test ran the layer out of drawables or textures.
class CAMetalLayer
{
public:
    std::shared_ptr<MTLDevice> device;
    uint32_t pixelFormat = MTLPixelFormatBGRA8Unorm;
    bool framebufferOnly = true;
    bool presentsWithTransaction = false;
    bool drawsAsynchronously = false;
    // Device RGB with alpha.
    float backgroundColor[4] = {0, 0, 0, 0};
    uint32_t drawableWidth = 0;
    uint32_t drawableHeight = 0;

    // Null when there is no device or none is left (SetDrawablesAvailable).
    std::shared_ptr<CAMetalDrawable> nextDrawable();
    // Tests: whether nextDrawable answers a drawable, and whether its drawables have textures.
    void SetDrawablesAvailable(bool available) { m_DrawablesAvailable = available; }
    void SetDrawableTexturesAvailable(bool available) { m_TexturesAvailable = available; }

private:
    bool m_DrawablesAvailable = true;
    bool m_TexturesAvailable = true;
    std::vector<std::shared_ptr<MTLTexture>> m_Textures;
};
