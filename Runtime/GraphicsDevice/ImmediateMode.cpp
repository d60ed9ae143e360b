/*
 * Collects vertices given one at a time into batches and draws them through the device's ordinary
 * buffer calls. Begin maps write memory, the attribute setters edit a pending vertex, each
 * position call copies that vertex into the mapped memory, and a full batch or End unmaps and
 * draws it. A non-null write pointer marks a batch as open; without one, Vertex and End do
 * nothing. ImmediateShape builds two solids from the same calls. The device also keeps helper
 * buffers here that grow on demand, and ReleaseHelperBuffers frees them together with the
 * immediate-mode buffers.
 */
#include "Runtime/GraphicsDevice/ImmediateMode.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

// No buffer is created here, because the device builds this object in its own constructor. The
// vertex buffer waits for the first Begin, the quad index buffer for the first quad batch that
// needs it.
ImmediateModeData::ImmediateModeData(GfxDevice& device, bool useDynamicVBO)
    : m_Device(device),
      m_VertexBuffer(nullptr),
      m_QuadIndexBuffer(nullptr),
      m_WritePointer(nullptr),
      m_Current{},
      m_SavedStripVertex{},
      m_PrimitiveType(kPrimitiveTriangles),
      m_VertexCount(0),
      m_UseDynamicVBO(useDynamicVBO)
{
    // These assignments feed each vertex component from the channel of the same kind. Begin copies
    // them when its caller passes none.
    m_DefaultChannels.Bind(kShaderChannelVertex, kVertexCompVertex);
    m_DefaultChannels.Bind(kShaderChannelNormal, kVertexCompNormal);
    m_DefaultChannels.Bind(kShaderChannelColor, kVertexCompColor);
    for (int unit = 0; unit < 4; ++unit)
        m_DefaultChannels.Bind(kShaderChannelTexCoord0 + unit, kVertexCompTexCoord0 + unit);
    ResetCurrentVertex();
}

// The offsets follow ImmediateVertex field by field: position 0, normal 12, colour 24, texture
// sets 40, 52, 64 and 76, ending at 88. A change to the struct has to be matched here.
VertexChannelsLayout ImmediateModeData::GetLayout()
{
    VertexChannelsLayout layout{};
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 24, kChannelFormatFloat, 4};
    for (int unit = 0; unit < 4; ++unit)
        layout.channels[kShaderChannelTexCoord0 + unit] = ChannelInfo{0, uint8_t(40 + 12 * unit), kChannelFormatFloat, 3};
    return layout;
}

void ImmediateModeData::ResetCurrentVertex()
{
    memset(&m_Current, 0, sizeof(m_Current));
    // Colour cannot stay at zero bytes: a caller who never sets one would get transparent black
    // vertices.
    for (float& component : m_Current.color)
        component = 1.0f;
}

// Maps memory for one batch and restarts the count. On failure the write pointer is null, so the
// batch counts as closed and further vertices are dropped until a Begin succeeds.
bool ImmediateModeData::OpenWrite()
{
    void* write = nullptr;
    if (m_UseDynamicVBO)
    {
        DynamicVBO* vbo = m_Device.GetDynamicVBO();
        if (vbo == nullptr || !vbo->GetChunk(sizeof(ImmediateVertex), kMaxVertices, 0, m_PrimitiveType, &write, nullptr))
            write = nullptr;
    }
    else
        write = m_Device.BeginVertexBufferWrite(m_VertexBuffer, 0, 0);
    m_WritePointer = static_cast<ImmediateVertex*>(write);
    m_VertexCount = 0;
    return m_WritePointer != nullptr;
}

// A Begin while a batch is open is ignored, and the open batch keeps its type and channels.
void ImmediateModeData::Begin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    if (IsOpen())
        return;
    if (!m_UseDynamicVBO && m_VertexBuffer == nullptr)
    {
        // Created once with room for a full batch, 768 * 88 = 67584 bytes, and no initial data. If
        // creation fails, the next Begin tries again.
        m_VertexBuffer = m_Device.CreateVertexBuffer();
        if (m_VertexBuffer == nullptr)
            return;
        m_Device.UpdateVertexBuffer(m_VertexBuffer, 1, 0, kMaxVertices * int(sizeof(ImmediateVertex)), nullptr);
    }
    m_Channels = channels != nullptr ? *channels : m_DefaultChannels;
    // The type must be stored before OpenWrite, which passes it to GetChunk.
    m_PrimitiveType = type;
    OpenWrite();
    // Attributes set before Begin are lost at this point, so normals, colours and texture
    // coordinates have to be given after it.
    ResetCurrentVertex();
}

// Stores the pending attributes with this position as one vertex; attributes carry over to later
// vertices until changed. As 768 is divisible by 2, 3 and 4, a full batch of separate lines,
// triangles or quads ends on a whole primitive.
void ImmediateModeData::Vertex(float x, float y, float z)
{
    if (!IsOpen())
        return;
    m_Current.position[0] = x;
    m_Current.position[1] = y;
    m_Current.position[2] = z;
    m_WritePointer[m_VertexCount++] = m_Current;
    const bool strip = m_PrimitiveType == kPrimitiveTriangleStrip;
    // This is index 766, the last but one of the batch. Index 767 is still in m_Current when the
    // batch is full, so only this one needs saving.
    if (strip && m_VertexCount == kMaxVertices - 1)
        m_SavedStripVertex = m_Current;
    if (m_VertexCount < kMaxVertices)
        return;
    // A full batch is drawn and the next one continues it; a strip carries its last two
    // vertices over, so that it goes on with the same winding.
    DrawBatch();
    // DrawBatch has closed the write, so new memory is needed before anything more can be stored.
    if (!OpenWrite())
        return;
    if (strip)
    {
        // The carried pair counts towards the new batch, which leaves room for 766 new vertices.
        // It starts at an even position of the strip, so the alternating winding is not flipped.
        m_WritePointer[0] = m_SavedStripVertex;
        m_WritePointer[1] = m_Current;
        m_VertexCount = 2;
    }
}

void ImmediateModeData::End()
{
    if (!IsOpen())
        return;
    DrawBatch();
}

// Closes the write and draws what was collected. The mapped memory is given back even when the
// vertices make no primitive, so that each successful OpenWrite has its matching release.
void ImmediateModeData::DrawBatch()
{
    const int primitives = m_PrimitiveType > kPrimitivePoints ? 0 : GetPrimitiveCount(int(m_VertexCount), m_PrimitiveType);
    VertexChannelsLayout layout = GetLayout();
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        // The vertices keep their 88-byte form whatever the assignment reads. Unread channels are
        // blanked in the declaration only, and the other offsets stay valid.
        if (!(m_Channels.sourceMap & (1u << channel)))
            layout.channels[channel] = ChannelInfo{};
    }
    VertexDeclaration* declaration = m_Device.GetVertexDeclaration(layout);
    // The count moves to a local because the members are reset, and the batch thereby closed,
    // before the buffer is released and drawn.
    const uint32_t vertexCount = m_VertexCount;
    m_WritePointer = nullptr;
    m_VertexCount = 0;

    if (m_UseDynamicVBO)
    {
        DynamicVBO* vbo = m_Device.GetDynamicVBO();
        vbo->ReleaseChunk(vertexCount, 0);
        if (primitives > 0)
            vbo->DrawChunk(m_Channels, declaration);
        return;
    }
    // Only the filled part is reported: 100 vertices give 8800 bytes.
    m_Device.EndVertexBufferWrite(m_VertexBuffer, int(vertexCount * sizeof(ImmediateVertex)));
    if (primitives <= 0)
        return;
    DrawBuffersRange range;
    range.topology = m_PrimitiveType;
    range.vertexCount = vertexCount;
    IndexBuffer* indices = nullptr;
    // Without native quads each quad is drawn as two indexed triangles. The index buffer is filled
    // once for 192 quads, the most a batch can hold, and then reused.
    if (m_PrimitiveType == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads)
    {
        if (m_QuadIndexBuffer == nullptr)
        {
            m_QuadIndexBuffer = m_Device.CreateIndexBuffer();
            if (m_QuadIndexBuffer == nullptr)
                return;
            std::vector<uint16_t> quadIndices(kQuadIndexCount);
            for (uint32_t quad = 0; quad < kQuadIndexCount / 6; ++quad)
            {
                // Quad 1 has corners 4 to 7 and gives 5, 6, 4 and 6, 7, 4, so both triangles keep
                // the quad's winding. The highest index is 767.
                const uint16_t b = uint16_t(4 * quad);
                const uint16_t six[6] = {uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3), b};
                memcpy(&quadIndices[6 * quad], six, sizeof(six));
            }
            m_Device.UpdateIndexBuffer(m_QuadIndexBuffer, 0, 0, int(quadIndices.size() * 2), quadIndices.data());
        }
        indices = m_QuadIndexBuffer;
        range.topology = kPrimitiveTriangles;
        // The integer division drops an incomplete last quad: 10 vertices give 2 quads and 12
        // indices.
        range.indexCount = vertexCount / 4 * 6;
    }
    const VertexStreamSource stream{m_VertexBuffer, sizeof(ImmediateVertex)};
    m_Device.DrawBuffers(indices, &stream, 1, &range, 1, declaration, m_Channels);
}

// An open batch is discarded without being drawn. The null pointers make a later Begin create the
// buffers again.
void ImmediateModeData::ReleaseBuffers()
{
    m_Device.DeleteVertexBuffer(m_VertexBuffer);
    m_Device.DeleteIndexBuffer(m_QuadIndexBuffer);
    m_VertexBuffer = nullptr;
    m_QuadIndexBuffer = nullptr;
    m_WritePointer = nullptr;
}

// Device entry points of immediate mode and the helper buffers.

void GfxDevice::ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels)
{
    m_Immediate->Begin(type, channels);
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    m_Immediate->Vertex(x, y, z);
}

// Changes the pending vertex only; vertices already given keep their normal.
void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    float* normal = m_Immediate->Current().normal;
    normal[0] = x;
    normal[1] = y;
    normal[2] = z;
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    float* color = m_Immediate->Current().color;
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void GfxDevice::ImmediateTexCoordAll(float s, float t, float r)
{
    for (int unit = 0; unit < 4; ++unit)
        ImmediateTexCoord(unit, s, t, r);
}

void GfxDevice::ImmediateTexCoord(int unit, float s, float t, float r)
{
    if (unit < 0 || unit > 3)
        return;
    float* coordinates = m_Immediate->Current().texCoords[unit];
    coordinates[0] = s;
    coordinates[1] = t;
    coordinates[2] = r;
}

void GfxDevice::ImmediateEnd()
{
    m_Immediate->End();
}

// Draws a solid around (x, y, z). Shape 0 is a cube reaching size from the centre along each axis,
// so its edges are 2 * size long; shape 1 encloses a sphere of radius size.
void GfxDevice::ImmediateShape(int shape, float x, float y, float z, float size)
{
    if (shape == 0)
    {
        // Corners of each face, wound clockwise seen from outside: the device's front faces.
        static const int8_t kFaces[6][4][3] = {
            {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}}, {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}}, {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}, {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}, {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}};
        ImmediateBegin(kPrimitiveQuads, nullptr);
        ImmediateNormal(0, 0, 0);
        for (const auto& face : kFaces)
        {
            for (const auto& corner : face)
                ImmediateVertex(x + size * corner[0], y + size * corner[1], z + size * corner[2]);
        }
        ImmediateEnd();
        return;
    }
    if (shape == 1)
    {
        // A dodecahedron whose faces touch the sphere: 20 corners on four rings around z, 12
        // faces centred on the directions of an icosahedron's corners.
        const float kPi = 3.14159265f;
        // The corners below lie on the unit sphere. The factor pushes them out until the faces are
        // at distance size: the top face at 0.795 lands at 0.795 * 1.258408, about 1.
        const float radius = size * 1.258408f;
        Vector3f corners[20];
        const float ringZ[4] = {0.795f, 0.188f, -0.188f, -0.795f};
        const float ringR[4] = {0.607f, 0.982f, 0.982f, 0.607f};
        for (int ring = 0; ring < 4; ++ring)
        {
            for (int k = 0; k < 5; ++k)
            {
                const float angle = (float(72 * k) + (ring >= 2 ? 36.0f : 0.0f)) * kPi / 180.0f;
                corners[5 * ring + k] = Vector3f(ringR[ring] * std::cos(angle), ringR[ring] * std::sin(angle), ringZ[ring]);
            }
        }
        Vector3f centres[12];
        centres[0] = Vector3f(0, 0, 1);
        centres[1] = Vector3f(0, 0, -1);
        for (int k = 0; k < 5; ++k)
        {
            // The upper side faces are centred at 36, 108 degrees and so on, midway between the
            // top ring's corners; the lower ones at 0, 72 and so on, midway between the bottom
            // ring's.
            const float upper = (float(72 * k) + 36.0f) * kPi / 180.0f;
            const float lower = float(72 * k) * kPi / 180.0f;
            centres[2 + k] = Vector3f(0.894f * std::cos(upper), 0.894f * std::sin(upper), 0.447f);
            centres[7 + k] = Vector3f(0.894f * std::cos(lower), 0.894f * std::sin(lower), -0.447f);
        }
        ImmediateBegin(kPrimitiveTriangles, nullptr);
        ImmediateNormal(0, 0, 0);
        for (const Vector3f& n : centres)
        {
            // The five corners nearest the face centre, ordered clockwise around it.
            int face[5];
            // A larger dot product means a nearer corner. Between unit vectors it does not go
            // below about -1, so starting at -2 makes sure that all five slots get filled.
            float best[5] = {-2, -2, -2, -2, -2};
            for (int c = 0; c < 20; ++c)
            {
                const float d = corners[c].x * n.x + corners[c].y * n.y + corners[c].z * n.z;
                for (int slot = 0; slot < 5; ++slot)
                {
                    if (d > best[slot])
                    {
                        // The slots are kept in descending order: weaker entries move down by one
                        // and the fifth falls out.
                        for (int move = 4; move > slot; --move)
                        {
                            best[move] = best[move - 1];
                            face[move] = face[move - 1];
                        }
                        best[slot] = d;
                        face[slot] = c;
                        break;
                    }
                }
            }
            // The helper axis must not be parallel to n. The z axis would be for the two caps, so
            // they take x.
            const Vector3f u = std::fabs(n.z) < 0.9f ? Vector3f(0, 0, 1) : Vector3f(1, 0, 0);
            // e1 and e2 span the face plane and are equally long, so atan2 gives true angles
            // without normalising them.
            const Vector3f e1 = Vector3f(u.y * n.z - u.z * n.y, u.z * n.x - u.x * n.z, u.x * n.y - u.y * n.x);
            const Vector3f e2 = Vector3f(n.y * e1.z - n.z * e1.y, n.z * e1.x - n.x * e1.z, n.x * e1.y - n.y * e1.x);
            float angles[5];
            for (int i = 0; i < 5; ++i)
            {
                const Vector3f& p = corners[face[i]];
                angles[i] = -std::atan2(p.x * e2.x + p.y * e2.y + p.z * e2.z, p.x * e1.x + p.y * e1.y + p.z * e1.z);
            }
            for (int i = 1; i < 5; ++i)
            {
                for (int j = i; j > 0 && angles[j] < angles[j - 1]; --j)
                {
                    std::swap(angles[j], angles[j - 1]);
                    std::swap(face[j], face[j - 1]);
                }
            }
            // A fan from the first corner gives 0 1 2, 0 2 3 and 0 3 4. Twelve faces make 108
            // vertices, which fit in one batch.
            for (int t = 1; t < 4; ++t)
            {
                for (int corner : {face[0], face[t], face[t + 1]})
                    ImmediateVertex(x + radius * corners[corner].x, y + radius * corners[corner].y,
                                    z + radius * corners[corner].z);
            }
        }
        ImmediateEnd();
        return;
    }
    LogMessage("Unknown ImmediateShape", 0, "", __LINE__, kLogModeFatal, 0);
}

// Returns the shared index buffer with room for at least the given bytes. Growing by powers of two
// keeps slightly larger requests from reallocating each time.
IndexBuffer* GfxDevice::GetCustomIndexBuffer(int bytes)
{
    if (m_CustomIndexBuffer == nullptr)
    {
        m_CustomIndexBuffer = CreateIndexBuffer();
        if (m_CustomIndexBuffer == nullptr)
            return nullptr;
    }
    // Subtracting 1 first keeps exact powers of two: 600 becomes 599, then 1023, then 1024, while
    // 1024 stays 1024. A request of 0 wraps round to 0 and allocates nothing.
    uint32_t rounded = uint32_t(bytes) - 1;
    rounded |= rounded >> 1;
    rounded |= rounded >> 2;
    rounded |= rounded >> 4;
    rounded |= rounded >> 8;
    rounded |= rounded >> 16;
    rounded += 1;
    if (m_CustomIndexBufferSize < rounded)
    {
        UpdateIndexBuffer(m_CustomIndexBuffer, 1, 0, int(rounded), nullptr);
        m_CustomIndexBufferSize = rounded;
    }
    return m_CustomIndexBuffer;
}

// The indices are copied into the shared buffer, so the caller's array is needed only during this
// call.
void GfxDevice::DrawCustomIndexed(const uint16_t* indices, uint32_t indexCount, const VertexStreamSource* streams,
                                  int streamCount, int firstVertex, int vertexCount, VertexDeclaration* declaration,
                                  const ChannelAssigns& channels)
{
    const int bytes = int(indexCount * 2);
    IndexBuffer* buffer = GetCustomIndexBuffer(bytes);
    if (buffer == nullptr)
        return;
    void* write = BeginIndexBufferWrite(buffer, 0, bytes);
    if (write == nullptr)
    {
        ErrorString("Failed to lock custom index buffer");
        return;
    }
    memcpy(write, indices, size_t(bytes));
    EndIndexBufferWrite(buffer, bytes);
    DrawBuffersRange range;
    range.indexCount = indexCount;
    range.firstVertex = uint32_t(firstVertex);
    range.vertexCount = uint32_t(vertexCount);
    DrawBuffers(buffer, streams, streamCount, &range, 1, declaration, channels);
}

// Returns a buffer holding one eight-byte pattern over and over, once per vertex, for at least
// vertexCount vertices. Kinds other than 0 and 1 give null.
VertexBuffer* GfxDevice::GetDefaultVertexBuffer(int kind, int vertexCount)
{
    static const uint8_t kPatterns[2][8] = {{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0, 0, 0, 0, 0, 0xFF, 0}};
    if (kind < 0 || kind > 1)
        return nullptr;
    VertexBuffer*& buffer = m_DefaultVertexBuffers[kind];
    if (buffer == nullptr)
    {
        buffer = CreateVertexBuffer();
        if (buffer == nullptr)
            return nullptr;
    }
    // At least one element is needed, or n - 1 would wrap. A count of 100 rounds up to 128
    // elements, 1024 bytes, and later requests up to 128 reuse them.
    const uint32_t n = uint32_t(vertexCount < 1 ? 1 : vertexCount);
    if (m_DefaultVertexBufferSizes[kind] < 8 * n)
    {
        uint32_t elements = n - 1;
        elements |= elements >> 1;
        elements |= elements >> 2;
        elements |= elements >> 4;
        elements |= elements >> 8;
        elements |= elements >> 16;
        elements += 1;
        std::vector<uint8_t> scratch(size_t(elements) * 8);
        for (uint32_t i = 0; i < elements; ++i)
            memcpy(&scratch[8 * size_t(i)], kPatterns[kind], 8);
        UpdateVertexBuffer(buffer, 0, 0, int(scratch.size()), scratch.data());
        m_DefaultVertexBufferSizes[kind] = uint32_t(scratch.size());
    }
    return buffer;
}

void GfxDevice::ReleaseHelperBuffers()
{
    m_Immediate->ReleaseBuffers();
    DeleteIndexBuffer(m_CustomIndexBuffer);
    m_CustomIndexBuffer = nullptr;
    // The size must go back to 0 with the pointer; a stale one would make the next request skip
    // the allocation and return a buffer without storage.
    m_CustomIndexBufferSize = 0;
    for (int kind = 0; kind < 2; ++kind)
    {
        DeleteVertexBuffer(m_DefaultVertexBuffers[kind]);
        m_DefaultVertexBuffers[kind] = nullptr;
        m_DefaultVertexBufferSizes[kind] = 0;
    }
}
