#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxBuffers.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"

class GfxDevice;

// The vertex of every immediate-mode draw: position, normal, colour and four texture
// coordinate sets, 88 bytes.
struct ImmediateVertex
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertex) == 88);

// Vertices given one by one between GfxDevice::ImmediateBegin and ImmediateEnd, written
// straight into a dedicated vertex buffer (or a dynamic-VBO chunk) and drawn in batches of at
// most kMaxVertices. Owned by its device, which creates it in its constructor; the back end
// calls GfxDevice::ReleaseHelperBuffers while its buffer slots still work.
class ImmediateModeData
{
public:
    enum
    {
        kMaxVertices = 768,
        kQuadIndexCount = 1152 // 192 quads
    };

    ImmediateModeData(GfxDevice& device, bool useDynamicVBO);

    void Begin(GfxPrimitiveType type, const ChannelAssigns* channels);
    void Vertex(float x, float y, float z);
    void End();
    // Deletes the buffers through the device.
    void ReleaseBuffers();
    // Position and normal 0, colour white, texture coordinates 0; an open batch stays open.
    void ResetCurrentVertex();

    ImmediateVertex& Current() { return m_Current; }
    bool IsOpen() const { return m_WritePointer != nullptr; }
    // The layout of ImmediateVertex.
    static VertexChannelsLayout GetLayout();

private:
    bool OpenWrite();
    void DrawBatch();

    GfxDevice& m_Device;
    ChannelAssigns m_Channels;
    ChannelAssigns m_DefaultChannels;
    VertexBuffer* m_VertexBuffer;
    IndexBuffer* m_QuadIndexBuffer;
    ImmediateVertex* m_WritePointer;
    ImmediateVertex m_Current;
    ImmediateVertex m_SavedStripVertex;
    GfxPrimitiveType m_PrimitiveType;
    uint32_t m_VertexCount;
    bool m_UseDynamicVBO;
};
