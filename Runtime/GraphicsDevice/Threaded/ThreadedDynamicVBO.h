#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"

class GfxDeviceClient;

// The threaded client's dynamic vertex buffer: a chunk is filled on the main thread in staging
// memory and shipped through the command stream, where the worker copies it into the real
// device's dynamic vertex buffer and draws it. While the client is not serializing every call
// goes to the real device's buffer. Owned by the client (its GetDynamicVBO); main thread only.
class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                  void** outVertices, uint16_t** outIndices) override;
    // More vertices or indices than the chunk granted are refused with an error: nothing is sent
    // and the next DrawChunk draws nothing.
    void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration) override;

private:
    void FreeStaging();

    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t, 32> m_VertexStaging{kMemTempAlloc};
    dynamic_array<uint16_t, 32> m_IndexStaging{kMemTempAlloc};
    uint32_t m_MaxVertices = 0;
    uint32_t m_LastVertexCount = 0;
    uint32_t m_LastIndexCount = 0;
    uint32_t m_Stride = 0;
    int32_t m_RenderMode = 0;
    bool m_ChunkLent = false;
    bool m_LastChunkValid = false;
};
