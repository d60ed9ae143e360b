#include "Platform/Metal/Metal.h"

namespace
{
bool s_ForceDefaultDevice = false;
} // namespace

uint32_t MTLPixelFormatBytesPerPixel(uint32_t format)
{
    switch (format)
    {
        case MTLPixelFormatBGRA8Unorm:
        case MTLPixelFormatBGRA8Unorm_sRGB:
        case MTLPixelFormatDepth32Float: return 4;
        case MTLPixelFormatStencil8: return 1;
        default: return 0;
    }
}

std::shared_ptr<MTLCommandBuffer> MTLCommandQueue::commandBuffer()
{
    m_Buffers.push_back(std::make_shared<MTLCommandBuffer>());
    return m_Buffers.back();
}

size_t MTLTextureDescriptorByteLength(const MTLTextureDescriptor& descriptor)
{
    const uint32_t bytesPerPixel = MTLPixelFormatBytesPerPixel(descriptor.pixelFormat);
    const bool multisample = descriptor.textureType == MTLTextureType2DMultisample;
    if ((descriptor.textureType != MTLTextureType2D && !multisample) || bytesPerPixel == 0 || descriptor.width == 0 ||
        descriptor.height == 0 || descriptor.sampleCount == 0 || (!multisample && descriptor.sampleCount != 1))
        return 0;
    return size_t(descriptor.width) * descriptor.height * descriptor.sampleCount * bytesPerPixel;
}

std::shared_ptr<MTLTexture> MTLDevice::newTexture(const MTLTextureDescriptor& descriptor)
{
    const size_t length = MTLTextureDescriptorByteLength(descriptor);
    if (length == 0)
        return nullptr;
    std::shared_ptr<uint8_t> bytes(new uint8_t[length](), std::default_delete<uint8_t[]>());
    return std::make_shared<MTLTexture>(descriptor, std::move(bytes), length);
}

std::shared_ptr<MTLBuffer> MTLDevice::newBuffer(size_t length)
{
    return length != 0 ? std::make_shared<MTLBuffer>(length) : nullptr;
}

std::shared_ptr<MTLDevice> MTLCreateSystemDefaultDevice()
{
    return s_ForceDefaultDevice ? std::make_shared<MTLDevice>() : nullptr;
}

void MTLForceSystemDefaultDevice(bool force)
{
    s_ForceDefaultDevice = force;
}

std::shared_ptr<CAMetalDrawable> CAMetalLayer::nextDrawable()
{
    if (!device || !m_DrawablesAvailable)
        return nullptr;
    if (!m_TexturesAvailable)
        return std::make_shared<CAMetalDrawable>(nullptr);
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = pixelFormat;
    descriptor.width = drawableWidth;
    descriptor.height = drawableHeight;
    return std::make_shared<CAMetalDrawable>(device->newTexture(descriptor));
}
