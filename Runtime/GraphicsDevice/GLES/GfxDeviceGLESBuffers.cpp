// GfxDeviceGLES: vertex and index buffers, vertex declarations and draws.
#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GLES/TransformFeedbackSkinningGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
// Gives 0 for a buffer that has no data buffer yet, which is how DrawBuffers and LabelBuffer
// recognise one without storage. The buffer pointer itself is dereferenced and must not be null.
template<class Buffer>
GLuint GLName(const Buffer* buffer)
{
    const DataBufferGLES* data = buffer->GetDataBuffer();
    return data != nullptr ? data->GetName() : 0;
}

// The label belongs to the GL object and is not kept here, so a name given while the buffer has no
// storage is dropped without a message.
template<class Buffer>
void LabelBuffer(ApiGLES& api, const Buffer* buffer, const char* name)
{
    const GLuint glName = GLName(buffer);
    if (IsValidNameGLES(glName))
        api.ObjectLabel(kObjectLabelBuffer, glName, name);
}
}

// The new buffer is linked to the device here and unlinked in DeleteIndexBuffer, so it has to be
// freed through that method.
IndexBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    IndexBufferGLES* buffer = ZOLVA_NEW(IndexBufferGLES, kMemGfxDevice)();
    LinkIndexBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateIndexBuffer(IndexBuffer* buffer, int usage, int flags, int size, const void* data)
{
    static_cast<IndexBufferGLES*>(buffer)->Update(usage, flags, size, data);
}

// Opens a write that EndIndexBufferWrite closes with the number of bytes really written.
void* GfxDeviceGLES::BeginIndexBufferWrite(IndexBuffer* buffer, int offset, int size)
{
    return static_cast<IndexBufferGLES*>(buffer)->BeginWrite(offset, size);
}

void GfxDeviceGLES::EndIndexBufferWrite(IndexBuffer* buffer, int bytesWritten)
{
    static_cast<IndexBufferGLES*>(buffer)->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unlinking comes before the delete, since the device would otherwise keep a link to freed
    // memory.
    UnlinkIndexBuffer(buffer);
    ZOLVA_DELETE(static_cast<IndexBufferGLES*>(buffer), kMemGfxDevice);
}

VertexBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    VertexBufferGLES* buffer = ZOLVA_NEW(VertexBufferGLES, kMemGfxDevice)();
    LinkVertexBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int flags, int size, const void* data)
{
    static_cast<VertexBufferGLES*>(buffer)->Update(usage, flags, size, data);
}

void* GfxDeviceGLES::BeginVertexBufferWrite(VertexBuffer* buffer, int offset, int size)
{
    return static_cast<VertexBufferGLES*>(buffer)->BeginWrite(offset, size);
}

void GfxDeviceGLES::EndVertexBufferWrite(VertexBuffer* buffer, int bytesWritten)
{
    static_cast<VertexBufferGLES*>(buffer)->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnlinkVertexBuffer(buffer);
    ZOLVA_DELETE(static_cast<VertexBufferGLES*>(buffer), kMemGfxDevice);
}

void GfxDeviceGLES::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    LabelBuffer(m_Api, static_cast<const IndexBufferGLES*>(buffer), name);
}

void GfxDeviceGLES::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    LabelBuffer(m_Api, static_cast<const VertexBufferGLES*>(buffer), name);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_VertexDeclarations.GetVertexDeclaration(layout);
}

namespace
{
// A triangle list is drawn in runs where the driver asks for them (GraphicsCapsGLES::
// triangleListRunIndices); the runs show exactly what the whole list shows. Patches and
// instanced draws are drawn whole.
void DrawIndexedRange(ApiGLES& api, const DrawBuffersRange& range)
{
    // Zero means that the driver asks for no splitting.
    const uint32_t run = GetGraphicsCaps().gles.triangleListRunIndices;
    // Cutting an instanced draw into runs would draw every instance of the first run before any
    // triangle of the second, which changes the drawing order.
    if (run == 0 || range.topology != kPrimitiveTriangles || range.indexCount <= run || range.instanceCount > 1 ||
        api.GetBoundProgramUsesPatches())
    {
        api.DrawElements(int(range.topology), range.firstIndexByte, GLsizei(range.indexCount), 0, GLsizei(range.instanceCount));
        return;
    }
    // With a run of 300 and 700 indices this draws 300, 300 and 100 indices, starting 0, 600 and
    // 1200 bytes after firstIndexByte, as indices are 16-bit. Triangles stay whole only if the run
    // is a multiple of three.
    for (uint32_t first = 0; first < range.indexCount; first += run)
        api.DrawElements(int(range.topology), range.firstIndexByte + first * sizeof(uint16_t),
                         GLsizei(std::min(run, range.indexCount - first)), 0, GLsizei(range.instanceCount));
}
} // namespace

// All inputs are checked before any GL state is set, so a skipped draw changes neither bindings
// nor statistics. One declaration and one set of streams serve all the ranges.
void GfxDeviceGLES::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                const ChannelAssigns& channels)
{
    if (declaration == nullptr)
    {
        ErrorString("DrawBuffers: no vertex declaration; the draw is skipped");
        return;
    }
    // One stream without data rejects the whole call. The MarkUsed loop at the end relies on this,
    // because it dereferences each stream's data buffer unchecked.
    for (int i = 0; i < streamCount; ++i)
    {
        const VertexBufferGLES* stream = static_cast<const VertexBufferGLES*>(streams[i].buffer);
        if (stream == nullptr || !IsValidNameGLES(GLName(stream)))
        {
            ErrorStringMsg("DrawBuffers: vertex stream %d has no buffer data; the draw is skipped", i);
            return;
        }
    }
    // A null index buffer is legal and selects the non-indexed path below; one that exists but has
    // no data is an error.
    const IndexBufferGLES* indices = static_cast<const IndexBufferGLES*>(indexBuffer);
    if (indices != nullptr && !IsValidNameGLES(GLName(indices)))
    {
        ErrorString("DrawBuffers: the index buffer has no data; the draw is skipped");
        return;
    }

    const VertexDeclarationGLES* layout = static_cast<const VertexDeclarationGLES*>(declaration);
    // Attributes and draw state are set up once here, so the ranges may differ only in topology,
    // counts and offsets.
    SetupVertexAttributesGLES(m_Api, channels, layout->GetLayout(), streams, streamCount);
    BeforeDrawCall();

    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        // Holds indices for an indexed draw and vertices otherwise, and the primitive count is
        // derived from it: 8 with quads gives 8 / 4 * 2 = 4 triangles.
        int count;
        if (indices != nullptr)
        {
            m_Api.BindElementArrayBuffer(GLName(indices));
            DrawIndexedRange(m_Api, range);
            count = int(range.indexCount);
        }
        else
        {
            m_Api.DrawArrays(int(range.topology), GLint(range.firstVertex), GLsizei(range.vertexCount),
                             GLsizei(range.instanceCount));
            count = int(range.vertexCount);
        }
        // Quads reach GL as two triangles each where they can be drawn at all.
        const int primitives = range.topology == kPrimitiveQuads ? (count / 4) * 2
                                                                 : GetPrimitiveCount(count, int(range.topology));
        ++m_Stats.drawCalls;
        // These totals describe a single instance; instanceCount is not multiplied in.
        m_Stats.primitives1 += primitives;
        m_Stats.primitives2 += primitives;
        // Indexed ranges also add their vertexCount here, not their index count.
        m_Stats.vertices += int(range.vertexCount);
        // Goes up once per call however many ranges there are, and not at all when rangeCount is
        // zero.
        if (i == 0)
            ++m_Stats.drawRanges;
    }

    // Marking follows the draws, so that a later update can see that these buffers were handed to
    // the GPU.
    if (indices != nullptr)
        indices->GetDataBuffer()->MarkUsed();
    for (int i = 0; i < streamCount; ++i)
        static_cast<const VertexBufferGLES*>(streams[i].buffer)->GetDataBuffer()->MarkUsed();
}

// Sets up no streams or declaration, so the vertex shader has to produce its vertices without
// attributes from here. The statistics are not touched.
void GfxDeviceGLES::DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    BeforeDrawCall();
    m_Api.DrawArrays(topology, 0, vertexCount, instanceCount);
}

GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    // Callers must expect null here. DeleteGPUSkinPoseBuffer accepts it, but UpdateSkinPoseBuffer
    // and SkinOnGPU dereference the pose.
    if (!GetGraphicsCaps().hasTransformFeedback)
        return nullptr;
    return ZOLVA_NEW(TransformFeedbackSkinPoseBuffer, kMemGfxDevice)();
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (buffer != nullptr)
        ZOLVA_DELETE(static_cast<TransformFeedbackSkinPoseBuffer*>(buffer), kMemGfxDevice);
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount)
{
    UpdateSkinPoseBufferGLES(*this, *static_cast<TransformFeedbackSkinPoseBuffer*>(buffer), bones, boneCount);
}

void GfxDeviceGLES::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* destination, GPUSkinPoseBuffer* pose,
                              const VertexStreamSource& boneWeights, int vertexCount, int bonesPerVertex,
                              uint32_t channelMask, bool flushNow)
{
    SkinOnGPUGLES(*this, source, destination, *static_cast<TransformFeedbackSkinPoseBuffer*>(pose), boneWeights,
                  vertexCount, bonesPerVertex, channelMask, flushNow);
}
