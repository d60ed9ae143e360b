/*
 * Gives batching tests a small triangle mesh and a renderer that points at it. The mesh builds its
 * vertices and 16-bit indices in CPU vectors, uploads them once in the constructor, and uploads a
 * whole vector again after each edit, so the device buffers and the CPU copy stay equal. Batching
 * code can read it through the device buffers or through the CPU pointers. The renderer passes on
 * a mesh pointer with its batch numbers and owns nothing, so the mesh must outlive it, and the
 * device must outlive the mesh.
 */
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"

// Position, colour and two texture-coordinate sets per vertex.
struct FakeVertex
{
    float position[3];
    uint8_t color[4];
    float uv0[2];
    float uv1[2];
};

// A mesh with a CPU copy and device buffers, with triangle sub-meshes over all its vertices.
class FakeMesh : public IBatchMesh
{
public:
    // Vertex v sits at (v, 0, 0) unless SetPosition moves it; sub-mesh indices count 0, 1, 2, ...
    FakeMesh(GfxDevice& device, int vertexCount, std::vector<int> subMeshIndexCounts, bool cpuCopy = true,
             const uint8_t color[4] = nullptr)
        : m_Device(device),
          m_Vertices(size_t(vertexCount)),
          m_CpuCopy(cpuCopy)
    {
        // With a null colour argument each vertex keeps the bytes 1, 2, 3, 4, which differ from
        // one another so that swapped channels show up.
        for (int v = 0; v < vertexCount; ++v)
        {
            m_Vertices[size_t(v)] = FakeVertex{{float(v), 0, 0}, {1, 2, 3, 4}, {0.5f, 0.5f}, {0.25f, 0.25f}};
            if (color != nullptr)
                memcpy(m_Vertices[size_t(v)].color, color, 4);
        }
        // Counts bytes, not indices, at two bytes per index: sub-meshes of 3 and 6 indices start
        // at bytes 0 and 6. The modulo below wraps indices round, so 4 vertices and 6 indices give
        // 0, 1, 2, 3, 0, 1; a sub-mesh with indices therefore needs at least one vertex.
        uint32_t firstIndexByte = 0;
        for (int indexCount : subMeshIndexCounts)
        {
            DrawBuffersRange range;
            range.firstIndexByte = firstIndexByte;
            range.indexCount = uint32_t(indexCount);
            range.vertexCount = uint32_t(vertexCount);
            for (int i = 0; i < indexCount; ++i)
                m_Indices.push_back(uint16_t(i % vertexCount));
            firstIndexByte += uint32_t(indexCount) * 2;
            m_SubMeshes.push_back(range);
        }
        m_VertexBuffer = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(m_VertexBuffer, 0, 0, int(m_Vertices.size() * sizeof(FakeVertex)), m_Vertices.data());
        m_IndexBuffer = device.CreateIndexBuffer();
        device.UpdateIndexBuffer(m_IndexBuffer, 0, 0, int(m_Indices.size() * 2), m_Indices.data());
        // The offsets follow FakeVertex: 12 bytes of position, 4 of colour and 8 for each uv set,
        // so uv1 starts at 24 and the stride is 32. Change both together.
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
        layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kChannelFormatFloat, 2};
        layout.channels[kShaderChannelTexCoord1] = ChannelInfo{0, 24, kChannelFormatFloat, 2};
        m_Declaration = device.GetVertexDeclaration(layout);
    }
    // Replaces the indices of the first sub-mesh (keeping its count).
    void SetFirstSubMeshIndices(const std::vector<uint16_t>& indices) { SetSubMeshIndices(0, indices); }
    void SetSubMeshIndices(int subMesh, const std::vector<uint16_t>& indices)
    {
        // Halving the byte offset gives the element index. The list must fit the sub-mesh's count,
        // since a longer one would run into the next sub-mesh; a shorter one leaves the old tail
        // in place.
        std::copy(indices.begin(), indices.end(), m_Indices.begin() + m_SubMeshes[size_t(subMesh)].firstIndexByte / 2);
        m_Device.UpdateIndexBuffer(m_IndexBuffer, 0, 0, int(m_Indices.size() * 2), m_Indices.data());
    }
    // Positions are uploaded again.
    void SetPosition(int vertex, float x, float y, float z)
    {
        m_Vertices[size_t(vertex)].position[0] = x;
        m_Vertices[size_t(vertex)].position[1] = y;
        m_Vertices[size_t(vertex)].position[2] = z;
        m_Device.UpdateVertexBuffer(m_VertexBuffer, 0, 0, int(m_Vertices.size() * sizeof(FakeVertex)), m_Vertices.data());
    }
    ~FakeMesh() override
    {
        m_Device.DeleteVertexBuffer(m_VertexBuffer);
        m_Device.DeleteIndexBuffer(m_IndexBuffer);
    }

    int GetSubMeshCount() const override { return int(m_SubMeshes.size()); }
    DrawBuffersRange GetSubMesh(int subMesh) const override { return m_SubMeshes[size_t(subMesh)]; }
    DrawBuffersRange GetSubMeshDrawRange(int subMesh, bool) const override { return m_SubMeshes[size_t(subMesh)]; }
    const uint16_t* GetSubMeshIndexData(int subMesh) const override
    {
        return m_Indices.data() + m_SubMeshes[size_t(subMesh)].firstIndexByte / 2;
    }
    bool GetVertexBufferData(MeshBuffers& buffers, uint32_t, IBatchMesh*) override
    {
        buffers.indexBuffer = m_IndexBuffer;
        buffers.streamCount = 1;
        buffers.streams[0] = VertexStreamSource{m_VertexBuffer, sizeof(FakeVertex)};
        buffers.declaration = m_Declaration;
        return true;
    }
    uint32_t GetAvailableChannels() const override
    {
        // Sets bit n for each valid channel n, read from the public layout and not from the
        // declaration built in the constructor.
        uint32_t mask = 0;
        for (int channel = 0; channel < kShaderChannelCount; ++channel)
            mask |= layout.channels[channel].IsValid() ? 1u << channel : 0u;
        return mask;
    }
    bool GetVertexStreamInfo(BatchVertexSource& source) const override
    {
        // Without a CPU copy the source stays untouched and the caller has to manage with the
        // device buffers.
        if (!m_CpuCopy)
            return false;
        source.data = reinterpret_cast<const uint8_t*>(m_Vertices.data());
        source.stride = sizeof(FakeVertex);
        source.layout = layout;
        return true;
    }

    VertexChannelsLayout layout{};

private:
    GfxDevice& m_Device;
    std::vector<FakeVertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
    std::vector<DrawBuffersRange> m_SubMeshes;
    VertexBuffer* m_VertexBuffer = nullptr;
    IndexBuffer* m_IndexBuffer = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    bool m_CpuCopy;
};

class FakeRenderer : public IBatchRenderer
{
public:
    explicit FakeRenderer(IBatchMesh* mesh, uint32_t staticBatch = 0, int subMeshOffset = 0)
    {
        m_Info.mesh = mesh;
        m_Info.staticBatchID = staticBatch;
        m_Info.subMeshOffset = subMeshOffset;
    }
    bool GetRendererMeshInfo(RendererMeshInfo& info) const override
    {
        // The info is filled in even when the mesh is null; the return value alone tells the two
        // cases apart.
        info = m_Info;
        return m_Info.mesh != nullptr;
    }

private:
    RendererMeshInfo m_Info;
};
