/*
 * Implements the vertex and index buffers that draws read from, and binds vertex streams to shader
 * attribute locations. A device buffer does not keep one GL buffer for life: before each write it
 * swaps a data buffer that is too small or still busy for another one from the shared manager.
 * Contents arrive either whole through Update or through a BeginWrite and EndWrite pair, which
 * writes to mapped memory where the context supports it and to a CPU staging copy otherwise. At
 * draw time the attribute setup looks up whichever data buffer each stream holds at that moment,
 * so GL names must not be cached across writes.
 */
#include "Runtime/GraphicsDevice/GLES/DrawBufferGLES.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

template<class Base, class UsageMapper>
DrawBufferGLES<Base, UsageMapper>::~DrawBufferGLES()
{
    ReleaseDataBuffer();
}

// Hands ownership back to the manager, which delays reuse while the GPU may still be reading.
// Clearing the pointer makes a second call harmless and tells EnsureStorage to acquire anew.
template<class Base, class UsageMapper>
void DrawBufferGLES<Base, UsageMapper>::ReleaseDataBuffer()
{
    if (m_DataBuffer == nullptr)
        return;
    GetBufferManagerGLES().Release(m_DataBuffer);
    m_DataBuffer = nullptr;
}

template<class Base, class UsageMapper>
void DrawBufferGLES<Base, UsageMapper>::EnsureStorage(int size)
{
    // Replacing a busy buffer lets the CPU write at once instead of waiting for the GPU or
    // changing data that a queued draw still reads. The old contents are not carried over to the
    // replacement.
    if (m_DataBuffer != nullptr && (m_DataBuffer->GetSize() < size || m_DataBuffer->IsBusy()))
        ReleaseDataBuffer();
    if (m_DataBuffer == nullptr)
    {
        // The result may be larger than asked for, up to just below twice the size. Vertex usage 3
        // maps to pool usage 2, the one case where the size is then made exact.
        m_DataBuffer = GetBufferManagerGLES().Acquire(size, m_PoolUsage);
        // Copy buffers are re-specified to the exact size.
        if (m_PoolUsage == 2)
            m_DataBuffer->Allocate(size, nullptr);
    }
}

template<class Base, class UsageMapper>
void DrawBufferGLES<Base, UsageMapper>::Update(int usage, int flags, int size, const void* data)
{
    m_Flags = flags;
    // The usage starts at -1, so a first update with a real usage always picks its pool here. The
    // old buffer has to go because its GL usage hint is fixed at creation; it returns to the pool
    // of its own usage, not the new one.
    if (usage != m_Usage)
    {
        m_Usage = usage;
        m_PoolUsage = UsageMapper::PoolUsage(usage);
        ReleaseDataBuffer();
    }
    m_Size = size;
    EnsureStorage(size);
    // A freshly made data buffer has no storage and exactly this size, so the upload allocates and
    // fills it in one step. A recycled one is overwritten in place and may keep unused bytes
    // behind the data.
    m_DataBuffer->Upload(0, size, data);
}

// Must be followed by EndWrite, which makes the data visible to GL. The returned pointer already
// includes the offset and is valid only until then.
template<class Base, class UsageMapper>
void* DrawBufferGLES<Base, UsageMapper>::BeginWrite(int offset, int size)
{
    if (size == 0)
        size = m_Size;
    if (GetGraphicsCaps().gles.hasMapBufferRange)
    {
        // Tells EndWrite which of the two paths was taken.
        m_Mapped = true;
        EnsureStorage(size);
        // The old contents of the whole buffer may be dropped, so the driver need not preserve
        // them. With explicit flushing, only ranges that are flushed before the unmap are sure to
        // reach the buffer.
        return m_DataBuffer->Map(offset, size,
                                 GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT);
    }
    // A write past the last update's size must still fit the staging copy.
    m_Staging.resize(std::max<size_t>({m_Staging.size(), size_t(m_Size), size_t(offset) + size_t(size)}));
    // Kept because EndWrite is told only the byte count and needs the start of the range for its
    // upload.
    m_WriteOffset = offset;
    return m_Staging.data() + offset;
}

// The count may be smaller than the size given to BeginWrite; only that many bytes from the start
// of the range are passed on.
template<class Base, class UsageMapper>
void DrawBufferGLES<Base, UsageMapper>::EndWrite(int bytesWritten)
{
    if (m_Mapped)
    {
        // Zero is right for any write offset, since flush offsets are relative to the mapping. The
        // flush has to come before the unmap, after which the range no longer exists.
        m_DataBuffer->FlushMapped(0, bytesWritten);
        m_DataBuffer->Unmap();
        m_Mapped = false;
        return;
    }
    // Storage must reach to the end of the written range: 40 bytes written at offset 80 need 120
    // bytes.
    EnsureStorage(m_WriteOffset + bytesWritten);
    m_DataBuffer->Upload(m_WriteOffset, bytesWritten, m_Staging.data() + m_WriteOffset);
    // Buffers of usage 0 give their staging memory back after each write. Other usages keep it, so
    // that the next write can reuse it without a new allocation.
    if (m_Usage == 0)
    {
        m_Staging.clear();
        m_Staging.shrink_to_fit();
    }
}

// The template's members are defined in this source file, so other files can link only against the
// instantiations made here. A new base and mapper pair needs its own line.
template class DrawBufferGLES<VertexBuffer, VertexBufferUsageMapperGLES>;
template class DrawBufferGLES<IndexBuffer, IndexBufferUsageMapperGLES>;

// The declaration copies the layout, so the caller's layout need not outlive the call. The result
// must be freed through DestroyDeclaration, which uses the same memory label.
VertexDeclaration* VertexDeclarationCacheGLES::CreateDeclaration(const VertexChannelsLayout& layout)
{
    return ZOLVA_NEW(VertexDeclarationGLES, kMemGfxDevice)(layout);
}

void VertexDeclarationCacheGLES::DestroyDeclaration(VertexDeclaration* declaration)
{
    ZOLVA_DELETE(declaration, kMemGfxDevice);
}

namespace
{
// Gives 0, which GL never assigns to a buffer object, both for a missing buffer and for one that
// holds no data buffer yet. The caller can then skip both cases with one name test.
template<class Buffer>
GLuint DataBufferName(const Buffer* buffer)
{
    const DataBufferGLES* data = buffer != nullptr ? buffer->GetDataBuffer() : nullptr;
    return data != nullptr ? data->GetName() : 0;
}
}

void SetupVertexAttributesGLES(ApiGLES& api, const ChannelAssigns& channels, const VertexChannelsLayout& layout,
                               const VertexStreamSource* streams, int streamCount)
{
    // Limited by what the context offers and by how many attributes the API layer handles.
    // Locations are also used as bits of a 32-bit mask, so this limit must not exceed 32.
    const int maxAttributes = std::min<int>(GetGraphicsCaps().gles.maxVertexAttribs, ApiGLES::kVertexAttribCount);
    uint32_t setLocations = 0;
    // Stops as soon as no higher bit is set: a target map of binary 101 visits components 0 to 2
    // and skips 1. Each component that drops out by a continue leaves its location unmarked, so
    // the last loop disables it unless another component sets it.
    for (int component = 0; component < kVertexCompCount && (channels.targetMap >> component) != 0; ++component)
    {
        if (!(channels.targetMap & (1u << component)))
            continue;
        const int channel = channels.GetSourceForTarget(component);
        if (channel < 0 || channel >= kShaderChannelCount)
            continue;
        const ChannelInfo& info = layout.channels[channel];
        // The device keeps no default stream, so a channel in it is absent too.
        if (!info.IsValid() || info.stream >= streamCount)
            continue;
        // Safe to index only after the stream test above, as the array holds streamCount entries.
        const VertexStreamSource& stream = streams[info.stream];
        const GLuint buffer = DataBufferName(static_cast<const VertexBufferGLES*>(stream.buffer));
        if (!IsValidNameGLES(buffer))
            continue;

        int location;
        bool normalized;
        // Chooses the attribute location and whether integer data is scaled to the 0..1 or -1..1
        // range. Positions and normals are passed unscaled, while colors and the generic
        // attributes ask for normalization.
        if (component == kVertexCompVertex || component == kVertexCompNormal)
        {
            location = component;
            normalized = false;
        }
        else if (component == kVertexCompColor)
        {
            location = 1;
            normalized = true;
        }
        else if (component == kVertexCompTexCoord)
        {
            ConsolePrintf("Warning: unspecified texcoord bound\n");
            continue;
        }
        else if (component < kVertexCompAttrib0)
        {
            location = component - 1;
            normalized = false;
        }
        else
        {
            // Generic attributes count from location 0, so the first one shares the numbering of
            // the fixed components rather than following them.
            location = component - kVertexCompAttrib0;
            normalized = true;
        }

        // A packed color is always read as four components, whatever dimension the channel states.
        const int count = info.format == kChannelFormatColor ? 4 : info.dimension;
        // The 32-bit unsigned format takes kind 2 even if the component asked for normalization;
        // otherwise kind 1 means normalized and 0 means plain.
        const int kind = info.format == kChannelFormatUInt32 ? 2 : (normalized ? 1 : 0);
        if (location >= maxAttributes)
        {
            ConsolePrintf("Warning: Exceeds maximum vertex attributes.\n");
            continue;
        }
        api.EnableVertexArrayAttrib(GLuint(location), buffer, kind, count, info.format, GLsizei(stream.stride),
                                    info.offset);
        setLocations |= 1u << location;
    }
    // An array left enabled by an earlier draw could still be read, with a stale buffer and
    // stride, so unset locations are switched off. Location 0 is left as it is, even when nothing
    // was bound to it.
    for (int location = 1; location < maxAttributes; ++location)
    {
        if (!(setLocations & (1u << location)))
            api.DisableVertexArrayAttrib(GLuint(location));
    }
}
