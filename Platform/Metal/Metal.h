#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A recording stand-in of the GPU interface: devices, command queues and command buffers that
// record what is asked of them, and textures with real host memory. Nothing is rasterised.
// Objects are shared: a std::shared_ptr is a strong reference. Main thread only.

// Pixel formats in the platform's numbers.
enum MTLPixelFormat : uint32_t
{
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatStencil8 = 253,
};

enum MTLTextureType : uint32_t
{
    MTLTextureType2D = 2,
    MTLTextureType2DMultisample = 4,
};

// Bytes a texel of the format takes; 0 for formats this stand-in does not store.
uint32_t MTLPixelFormatBytesPerPixel(uint32_t format);

struct MTLTextureDescriptor
{
    uint32_t textureType = MTLTextureType2D;
    uint32_t pixelFormat = MTLPixelFormatBGRA8Unorm;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 1;
    uint32_t sampleCount = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t arrayLength = 1;
};

class MTLDevice;

// Bytes the first level of a texture of the description takes (width x height x samples
// texels); 0 when this stand-in cannot store it.
size_t MTLTextureDescriptorByteLength(const MTLTextureDescriptor& descriptor);

// A texture: its description, a label, and the bytes of its first level. The bytes are shared
// with whoever handed them in: a texture made over a pixel buffer keeps that buffer's memory
// (and the buffer) alive and sees every write to it.
class MTLTexture
{
public:
    MTLTexture(const MTLTextureDescriptor& descriptor, std::shared_ptr<uint8_t> bytes, size_t length)
        : m_Descriptor(descriptor), m_Bytes(std::move(bytes)), m_Length(length)
    {
    }
    uint32_t textureType() const { return m_Descriptor.textureType; }
    uint32_t pixelFormat() const { return m_Descriptor.pixelFormat; }
    uint32_t width() const { return m_Descriptor.width; }
    uint32_t height() const { return m_Descriptor.height; }
    uint32_t depth() const { return m_Descriptor.depth; }
    uint32_t sampleCount() const { return m_Descriptor.sampleCount; }
    uint32_t mipmapLevelCount() const { return m_Descriptor.mipmapLevelCount; }
    uint32_t arrayLength() const { return m_Descriptor.arrayLength; }
    std::string label;
    uint8_t* contents() { return m_Bytes.get(); }
    size_t length() const { return m_Length; }

private:
    MTLTextureDescriptor m_Descriptor;
    std::shared_ptr<uint8_t> m_Bytes;
    size_t m_Length;
};

// A buffer of host memory, zero-filled when made.
class MTLBuffer
{
public:
    explicit MTLBuffer(size_t length) : m_Bytes(length) {}
    uint8_t* contents() { return m_Bytes.data(); }
    size_t length() const { return m_Bytes.size(); }
    std::string label;

private:
    std::vector<uint8_t> m_Bytes;
};

// A shader function of a library, known by its name; nothing is compiled here.
class MTLFunction
{
public:
    explicit MTLFunction(std::string name) : m_Name(std::move(name)) {}
    const std::string& name() const { return m_Name; }

private:
    std::string m_Name;
};

// The layout of vertex data: one attribute (format, offset, buffer index) read from buffers laid
// out with a stride and a step rate.
class MTLVertexDescriptor
{
public:
    uint32_t attributeFormat = 0;
    uint32_t attributeOffset = 0;
    uint32_t attributeBufferIndex = 0;
    uint32_t layoutStride = 0;
    uint32_t layoutStepRate = 1;
};

// A compiled render pipeline: its label and the pixel format of its one colour attachment.
class MTLRenderPipelineState
{
public:
    MTLRenderPipelineState(std::string label, uint32_t colorPixelFormat)
        : m_Label(std::move(label)), m_ColorPixelFormat(colorPixelFormat)
    {
    }
    const std::string& label() const { return m_Label; }
    uint32_t colorPixelFormat() const { return m_ColorPixelFormat; }

private:
    std::string m_Label;
    uint32_t m_ColorPixelFormat;
};

class MTLCommandBuffer;

// A drawable of a layer: one texture to present (a drawable may come without one).
class CAMetalDrawable
{
public:
    explicit CAMetalDrawable(std::shared_ptr<MTLTexture> texture) : m_Texture(std::move(texture)) {}
    const std::shared_ptr<MTLTexture>& texture() const { return m_Texture; }

private:
    std::shared_ptr<MTLTexture> m_Texture;
};

// A command buffer: records the drawables it is asked to present and whether it was committed.
class MTLCommandBuffer
{
public:
    void presentDrawable(const std::shared_ptr<CAMetalDrawable>& drawable) { m_Presented.push_back(drawable); }
    void commit() { m_Committed = true; }
    const std::vector<std::shared_ptr<CAMetalDrawable>>& presentedDrawables() const { return m_Presented; }
    bool committed() const { return m_Committed; }

private:
    std::vector<std::shared_ptr<CAMetalDrawable>> m_Presented;
    bool m_Committed = false;
};

class MTLCommandQueue
{
public:
    std::shared_ptr<MTLCommandBuffer> commandBuffer();
    // Every buffer made from this queue, oldest first.
    const std::vector<std::shared_ptr<MTLCommandBuffer>>& commandBuffers() const { return m_Buffers; }

private:
    std::vector<std::shared_ptr<MTLCommandBuffer>> m_Buffers;
};

class MTLDevice
{
public:
    std::shared_ptr<MTLCommandQueue> newCommandQueue() { return std::make_shared<MTLCommandQueue>(); }
    // Null for a descriptor this stand-in cannot store (a type other than 2 or 4, an unknown
    // format, a zero size, or more than one sample for a plain 2D texture).
    std::shared_ptr<MTLTexture> newTexture(const MTLTextureDescriptor& descriptor);
    // Null for a zero length.
    std::shared_ptr<MTLBuffer> newBuffer(size_t length);
};

// The system's default device. This machine has no GPU of this kind: null unless a test forced
// one (MTLForceSystemDefaultDevice).
std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice();
void MTLForceSystemDefaultDevice(bool force);

// A view's layer of drawables: their pixel format and size, and the layer's settings. Each
// nextDrawable is a new drawable with a new texture of the layer's size and format, unless a test
// ran the layer out of drawables or textures.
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
};
