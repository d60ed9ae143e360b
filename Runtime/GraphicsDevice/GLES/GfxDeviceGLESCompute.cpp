/*
 * Runs compute work on the GLES device: it builds programs, reads their bindings, fills and binds
 * buffers and images, and dispatches. Shared state sits in m_Compute, which holds the live
 * objects, the random write targets and the barrier tracker. Binding a resource for writing stamps
 * it with an epoch, and later uses compare that stamp with the last barrier of their kind. Missing
 * barriers are either issued at once or collected until IssuePending runs before a dispatch or
 * draw. Around a context reload, ReleaseComputeObjectsForReload must come before
 * RecreateComputeObjects, which rebuilds everything from the records kept.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/ComputeGLES.h"
#include "Runtime/GraphicsDevice/GLES/DataBufferGLES.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GLES/RenderSurfaceGLES.h"
#include "Runtime/GraphicsDevice/GLES/TextureGLES.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
// Pool usages of compute data.
enum
{
    kUsageConstantBuffer = 6,
    kUsageComputeData = 7,
    kUsageComputeCounter = 8
};
const int kComputeShaderStage = 5;

// Marks an image binding as a texture instead of a buffer. As the top bit it makes the signed
// binding negative, which is what SetComputeTextures tests: 0x80000003 is a texture on unit 3,
// while plain 3 is a buffer at binding 3.
const uint32_t kImageBindingTextureBit = 0x80000000u;

GLbitfield BarrierBit(int kind)
{
    return TranslateGLES::MemoryBarrierBit(kind);
}

// The buffer's storage filled with zeros, through a write mapping when the context maps.
void ZeroFill(DataBufferGLES& buffer, int size)
{
    buffer.Allocate(size, nullptr);
    // An empty buffer has nothing to fill, and GL refuses to map a range of zero length.
    if (size <= 0)
        return;
    // The old contents may be discarded because the memset writes every byte of the range.
    if (void* mapped = buffer.Map(0, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT))
    {
        memset(mapped, 0, size_t(size));
        buffer.Unmap();
        return;
    }
    // Reached when mapping gives no pointer; the zeros then go through an ordinary upload.
    const std::vector<uint8_t> zeros(size_t(size), 0);
    buffer.Upload(0, size, zeros.data());
}

// Takes the pointer by reference and clears it, so releasing the same field twice does nothing the
// second time.
void ReleaseBuffer(DataBufferGLES*& buffer)
{
    if (buffer != nullptr)
        GetBufferManagerGLES().Release(buffer);
    buffer = nullptr;
}

// Zero-filled storage for the record's data and, for append and counter buffers, its counter.
void CreateBufferStorage(ComputeBufferGLES& record)
{
    // The product fits an int because CreateComputeBuffer rejects larger sizes before a record
    // gets here.
    const int bytes = record.count * record.stride;
    record.data = GetBufferManagerGLES().Acquire(bytes, kUsageComputeData);
    ZeroFill(*record.data, bytes);
    // Buffers with neither flag must have a null counter, since CopyComputeBufferCount and
    // BindStorageBuffer test that pointer and not the flags.
    if (record.flags & (kComputeBufferAppend | kComputeBufferCounter))
    {
        record.counter = GetBufferManagerGLES().Acquire(4, kUsageComputeCounter);
        ZeroFill(*record.counter, 4);
    }
    // Epoch 0 means that nothing has been written yet. No last barrier is ever below 0, so such a
    // buffer asks for no barrier.
    record.writeEpoch = 0;
}

void ReleaseBufferStorage(ComputeBufferGLES& record)
{
    ReleaseBuffer(record.data);
    ReleaseBuffer(record.counter);
}

// Unlike compute buffers, this storage is not zero-filled; its values arrive with the upload in
// UpdateComputeResources.
DataBufferGLES* CreateConstantBufferStorage(int size)
{
    DataBufferGLES* data = GetBufferManagerGLES().Acquire(size, kUsageConstantBuffer);
    data->Allocate(size, nullptr);
    return data;
}

// The linked program of the source: 0 when the shader does not compile, kDeletedNameGLES when
// the program does not link. Failures are logged.
GLuint BuildComputeProgram(ApiGLES& api, const std::string& source)
{
    GLuint shader = api.CreateShader(kComputeShaderStage, source.c_str());
    if (!api.CheckShader(shader))
        return 0;
    GLuint program = api.CreateComputeProgram(shader);
    // The program keeps the attached shader alive as long as it needs it.
    api.DeleteShader(shader);
    if (!api.CheckProgram(program))
        ErrorString("ERROR: Unable to link compute shader!");
    // After a failed link this is not zero, so CreateComputeProgram still makes a record, and
    // DispatchComputeProgram then skips it by its invalid name.
    return program;
}
}

void MemoryBarriersGLES::Reset()
{
    // The epoch starts one above the last barriers, so a write stamped with the first epoch
    // already counts as newer than any barrier.
    m_Epoch = 1;
    std::fill(std::begin(m_LastBarrier), std::end(m_LastBarrier), 0);
    m_Pending = 0;
    m_IssueMask = kDefaultMask;
}

// Only notes the barrier; IssuePending later merges all noted kinds into one glMemoryBarrier call.
// With the last barrier of this kind at 3, a write at 4 sets the bit. Once a barrier has been
// issued at epoch 4, the same write asks for nothing.
void MemoryBarriersGLES::Require(uint64_t writeEpoch, int kind)
{
    if (m_LastBarrier[kind] < writeEpoch)
        m_Pending |= BarrierBit(kind);
}

// For uses that cannot wait for the next draw or dispatch, such as mapping or copying a buffer.
// The issue mask plays no part here.
void MemoryBarriersGLES::IssueIfNeeded(ApiGLES& api, uint64_t writeEpoch, int kind)
{
    if (m_LastBarrier[kind] >= writeEpoch)
        return;
    api.gl.glMemoryBarrier(BarrierBit(kind));
    // The barrier is recorded under the current epoch before the epoch advances, so it covers
    // writes stamped up to this value and writes stamped afterwards count as newer.
    m_LastBarrier[kind] = m_Epoch;
    ++m_Epoch;
    // The barrier just issued also serves whoever had requested this kind, so IssuePending need
    // not repeat it.
    m_Pending &= ~BarrierBit(kind);
}

void MemoryBarriersGLES::IssuePending(ApiGLES& api)
{
    // The epoch advances at every issue, so that writes bound before this point are older than
    // the barriers issued from here on and a later use of them asks for nothing more.
    if (m_Pending != 0)
    {
        // Bits outside the mask are not lost: they stay in m_Pending until an issue whose mask
        // lets them through.
        const GLbitfield issued = m_Pending & m_IssueMask;
        if (issued != 0)
        {
            api.gl.glMemoryBarrier(issued);
            // Only the kinds really issued move forward. Recording a masked-out kind as well would
            // make later Require calls believe that its barrier had happened.
            for (int kind = 0; kind < kBarrierKindCount; ++kind)
            {
                if (issued & BarrierBit(kind))
                    m_LastBarrier[kind] = m_Epoch;
            }
            m_Pending &= ~issued;
        }
    }
    // Advances even when nothing was pending, because resources bound for writing were stamped
    // with the epoch that starts here.
    ++m_Epoch;
    // A mask set through SetIssueMask holds for one issue only, so each dispatch or indirect draw
    // sets its own.
    m_IssueMask = kDefaultMask;
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, int size)
{
    ComputeBufferGLES* record = m_Compute.FindBuffer(id);
    // An unknown ID or a negative size is ignored without a message.
    if (record == nullptr || size < 0)
        return;
    if (record->data->IsBusy() || record->data->GetSize() < size)
    {
        // Never overwrite what the GPU may still read: take a fresh buffer instead.
        ReleaseBuffer(record->data);
        record->data = GetBufferManagerGLES().Acquire(size, kUsageComputeData);
        record->data->Allocate(size, nullptr);
    }
    else
        m_Compute.barriers.IssueIfNeeded(m_Api, record->writeEpoch, kBarrierBufferUpdate);
    record->data->Upload(0, size, data);
    // The upload happens now, so it takes the current epoch, whereas shader writes take the next
    // one because they run after the coming IssuePending.
    record->writeEpoch = m_Compute.barriers.GetEpoch();
    // Each issue raises the epoch past the barrier it records, so the last barrier is older than
    // this stamp and the bit is always left pending.
    m_Compute.barriers.Require(record->writeEpoch, kBarrierBufferUpdate);
}

void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, int size)
{
    ComputeBufferGLES* record = m_Compute.FindBuffer(id);
    if (record == nullptr || destination == nullptr || size <= 0)
        return;
    // Shader writes become visible to a mapping only after a buffer update barrier, so it has to
    // precede the Map call.
    m_Compute.barriers.IssueIfNeeded(m_Api, record->writeEpoch, kBarrierBufferUpdate);
    // Asking for 1024 bytes of a 256-byte buffer copies 256 and leaves the rest of the destination
    // as it was. If mapping fails, the whole destination stays untouched.
    const int readable = std::min(size, record->data->GetSize());
    const void* mapped = record->data->Map(0, readable, GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return;
    memcpy(destination, mapped, size_t(readable));
    record->data->Unmap();
}

// Copies the four-byte counter inside GL, without reading it back. A destination of 16 bytes
// accepts offsets 0 to 12. Unknown IDs return silently, while a source without a counter or a bad
// offset is logged.
void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID sourceID, ComputeBufferID destinationID, int offset)
{
    ComputeBufferGLES* source = m_Compute.FindBuffer(sourceID);
    ComputeBufferGLES* destination = m_Compute.FindBuffer(destinationID);
    if (source == nullptr || destination == nullptr)
        return;
    // Only counted buffers have a count, and it must land inside the destination.
    if (source->counter == nullptr || offset < 0 || offset > destination->data->GetSize() - 4)
    {
        ErrorStringMsg("CopyCount: no counter in the source or offset %d outside the destination", offset);
        return;
    }
    // The record's single epoch covers its data and its counter alike.
    m_Compute.barriers.IssueIfNeeded(m_Api, source->writeEpoch, kBarrierBufferUpdate);
    // Often does nothing: if the line above issued a barrier at epoch 7, a destination written at
    // 7 or earlier is already covered.
    m_Compute.barriers.IssueIfNeeded(m_Api, destination->writeEpoch, kBarrierBufferUpdate);
    destination->data->CopyFrom(*source->counter, 0, offset, 4);
}

// Only records the target; PrepareComputeForDraw does the binding before a draw. An index out of
// range leaves all slots unchanged.
void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index >= ComputeStateGLES::kRandomWriteTargetCount)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // The highest slot used bounds the loops in ClearRandomWriteTargets and PrepareComputeForDraw,
    // so they need not visit every slot.
    m_Compute.randomWriteHighest = std::max(m_Compute.randomWriteHighest, index);
    m_Compute.randomWriteTextures[index] = texture;
    m_Compute.randomWriteBuffers[index] = 0;
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index >= ComputeStateGLES::kRandomWriteTargetCount)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_Compute.randomWriteHighest = std::max(m_Compute.randomWriteHighest, index);
    m_Compute.randomWriteBuffers[index] = buffer;
    // A slot holds a texture or a buffer, never both. PrepareComputeForDraw tests the texture
    // first, so one left here would hide the new buffer.
    m_Compute.randomWriteTextures[index] = 0;
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_Compute.randomWriteHighest; ++i)
    {
        m_Compute.randomWriteTextures[i] = 0;
        m_Compute.randomWriteBuffers[i] = 0;
    }
    // With -1 the loops up to the highest slot run zero times.
    m_Compute.randomWriteHighest = -1;
}

ComputeProgram* GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, int size)
{
    if (!GetGraphicsCaps().hasCompute || code == nullptr || size <= 0)
        return nullptr;
    // The source ends at its first zero byte or at `size`, whichever comes first; code
    // without a terminating zero is read from a terminated copy.
    const char* text = reinterpret_cast<const char*>(code);
    std::string source(text, strnlen(text, size_t(size)));
    const GLuint program = BuildComputeProgram(m_Api, source);
    if (program == 0)
        return nullptr;
    // The record keeps the source because RecreateComputeObjects compiles it again after a context
    // reload.
    ComputeProgramGLES* record = ZOLVA_NEW(ComputeProgramGLES, kMemGfxDevice)(program, std::move(source));
    // Registration lets the reload functions find the program; DestroyComputeProgram removes it
    // again.
    m_Compute.programs.insert(record);
    return record;
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program != nullptr)
    {
        ComputeProgramGLES* glesProgram = static_cast<ComputeProgramGLES*>(program);
        // Leaves the set before the delete, as the reload functions walk the set and would
        // otherwise touch a freed record.
        m_Compute.programs.erase(glesProgram);
        m_Api.DeleteProgram(glesProgram->program);
        ZOLVA_DELETE(glesProgram, kMemGfxDevice);
    }
    program = nullptr;
}

// Without updateOnly the kernel's lists are rebuilt from what the linked program reports. With it
// the caller's entries stay and only their bind points are refreshed, matched by nameIndex. A null
// or unlinked program returns early with cbs emptied.
void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& kernel,
                                                   std::vector<ComputeConstantBufferLayout>& constantBuffers,
                                                   std::vector<ComputeUniformInfo>& uniforms, bool updateOnly)
{
    if (!updateOnly)
    {
        kernel.textures.clear();
        kernel.textureValues.clear();
        kernel.inBuffers.clear();
        kernel.outBuffers.clear();
    }
    // The constant buffer list is rebuilt in both modes, so it is cleared outside the condition.
    kernel.cbs.clear();
    const ComputeProgramGLES* glesProgram = static_cast<const ComputeProgramGLES*>(program);
    if (glesProgram == nullptr || !IsValidNameGLES(glesProgram->program))
        return;

    m_Api.BindProgram(glesProgram->program, false);
    ComputeProgramResourcesGLES resources;
    ReadComputeProgramResourcesGLES(m_Api, glesProgram->program, resources);

    // Uniforms are appended without looking for earlier entries of the same name, unlike the
    // constant buffer layouts below.
    uniforms.insert(uniforms.end(), resources.uniforms.begin(), resources.uniforms.end());

    for (const ComputeProgramResourcesGLES::Block& block : resources.uniformBlocks)
    {
        // Layouts are shared by nameIndex: a block that an earlier call has already described
        // reuses that entry and adds no second one.
        auto layout = std::find_if(constantBuffers.begin(), constantBuffers.end(),
                                   [&](const ComputeConstantBufferLayout& cb) { return cb.nameIndex == block.nameIndex; });
        if (layout == constantBuffers.end())
        {
            constantBuffers.push_back(ComputeConstantBufferLayout{block.nameIndex, block.size, {}});
            // push_back may move the vector's storage, so the iterator has to be taken again.
            layout = constantBuffers.end() - 1;
        }
        // Members that are already present win; the program's own description only fills an empty
        // layout.
        if (layout->params.empty())
            layout->params = block.members;
        ComputeResourceBinding binding;
        binding.nameIndex = block.nameIndex;
        binding.bindPoint = block.binding;
        kernel.cbs.push_back(binding);
    }

    auto findByName = [](std::vector<ComputeResourceBinding>& list, int32_t nameIndex) -> ComputeResourceBinding* {
        for (ComputeResourceBinding& entry : list)
        {
            if (entry.nameIndex == nameIndex)
                return &entry;
        }
        return nullptr;
    };

    for (const ComputeProgramResourcesGLES::Binding& buffer : resources.storageBuffers)
    {
        // In a rebuild every storage buffer is listed under inBuffers, while outBuffers receives
        // only the images further down.
        if (!updateOnly)
        {
            ComputeResourceBinding entry;
            entry.nameIndex = buffer.nameIndex;
            entry.bindPoint = buffer.binding;
            entry.secondaryBindPoint = buffer.counterBinding;
            kernel.inBuffers.push_back(entry);
            continue;
        }
        // The caller's own entries may have the buffer on either side, so both lists are searched.
        // A buffer found in neither is ignored.
        ComputeResourceBinding* entry = findByName(kernel.inBuffers, buffer.nameIndex);
        if (entry == nullptr)
            entry = findByName(kernel.outBuffers, buffer.nameIndex);
        if (entry == nullptr)
            continue;
        entry->bindPoint = buffer.binding;
        // A negative counter binding means that the program reports no counter, and the entry then
        // keeps the secondary bind point it had.
        if (buffer.counterBinding >= 0)
            entry->secondaryBindPoint = buffer.counterBinding;
    }

    if (!updateOnly)
    {
        for (const ComputeProgramResourcesGLES::Binding& texture : resources.textures)
        {
            ComputeResourceBinding entry;
            entry.nameIndex = texture.nameIndex;
            entry.bindPoint = texture.binding;
            kernel.textures.push_back(entry);
            kernel.textureValues.push_back(4);
        }
    }
    else
    {
        // textureValues runs parallel to textures. Equal lengths here let both erase calls below
        // use the same index.
        kernel.textureValues.resize(kernel.textures.size(), 4);
        // Walks backwards so that an erase moves only entries that were already visited.
        for (size_t i = kernel.textures.size(); i-- > 0;)
        {
            auto found = std::find_if(resources.textures.begin(), resources.textures.end(),
                                      [&](const ComputeProgramResourcesGLES::Binding& t) {
                                          return t.nameIndex == kernel.textures[i].nameIndex;
                                      });
            // A texture that the linked program does not report has no unit to bind to, so its
            // entry is dropped.
            if (found == resources.textures.end())
            {
                kernel.textures.erase(kernel.textures.begin() + ptrdiff_t(i));
                kernel.textureValues.erase(kernel.textureValues.begin() + ptrdiff_t(i));
                continue;
            }
            int32_t& bindPoint = kernel.textures[i].bindPoint;
            // Only the low 16 bits hold the unit; the high half belongs to the caller and is kept.
            // An entry of 0x00030002 with a found binding of 5 becomes 0x00030005.
            bindPoint = int32_t((uint32_t(bindPoint) & 0xFFFF0000u) | (uint32_t(found->binding) & 0xFFFFu));
        }
    }

    for (const ComputeProgramResourcesGLES::Binding& image : resources.images)
    {
        if (!updateOnly)
        {
            ComputeResourceBinding entry;
            entry.nameIndex = image.nameIndex;
            entry.bindPoint = image.binding;
            kernel.outBuffers.push_back(entry);
        }
        else if (ComputeResourceBinding* entry = findByName(kernel.outBuffers, image.nameIndex))
            entry->bindPoint = image.binding;
    }
}

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const int sizes[], ComputeConstantBuffer* buffers[])
{
    const bool compute = GetGraphicsCaps().hasCompute;
    for (int i = 0; i < count; ++i)
    {
        // Entries without a usable size, or all of them when compute is missing, stay null.
        // UpdateComputeResources and DestroyComputeConstantBuffers skip null entries.
        buffers[i] = nullptr;
        if (!compute || sizes[i] <= 0)
            continue;
        ComputeConstantBufferGLES* buffer =
            ZOLVA_NEW(ComputeConstantBufferGLES, kMemGfxDevice)(CreateConstantBufferStorage(sizes[i]), sizes[i]);
        m_Compute.constantBuffers.insert(buffer);
        buffers[i] = buffer;
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, ComputeConstantBuffer* buffers[])
{
    for (int i = 0; i < count; ++i)
    {
        if (buffers[i] == nullptr)
            continue;
        ComputeConstantBufferGLES* buffer = static_cast<ComputeConstantBufferGLES*>(buffers[i]);
        m_Compute.constantBuffers.erase(buffer);
        // The storage goes back to the buffer manager before the record that points to it is
        // deleted.
        ReleaseBuffer(buffer->data);
        ZOLVA_DELETE(buffer, kMemGfxDevice);
        buffers[i] = nullptr;
    }
}

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, int count, int stride, uint32_t flags)
{
    if (!GetGraphicsCaps().hasCompute)
        return;
    // Multiplied in 64 bits because 65536 elements of 65536 bytes would wrap to 0 in 32 bits and
    // pass the check below.
    const int64_t bytes = int64_t(count) * int64_t(stride);
    if (count < 0 || stride < 0 || bytes > INT32_MAX)
    {
        ErrorStringMsg("Compute buffer of %d elements of %d bytes cannot be created", count, stride);
        return;
    }
    // A second creation under one ID replaces the first buffer instead of leaking it.
    DestroyComputeBuffer(id);
    ComputeBufferGLES record;
    record.count = count;
    record.stride = stride;
    record.flags = flags;
    CreateBufferStorage(record);
    // The map's copy now owns the storage pointers; the local record goes out of scope without
    // releasing them.
    m_Compute.buffers[id] = record;
}

// An unknown ID is no error, which lets CreateComputeBuffer call this for every new ID.
void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    auto it = m_Compute.buffers.find(id);
    if (it == m_Compute.buffers.end())
        return;
    ReleaseBufferStorage(it->second);
    m_Compute.buffers.erase(it);
}

// Drops the records along with their storage, so nothing is left for RecreateComputeObjects to
// bring back. ReleaseComputeObjectsForReload keeps them for that purpose.
void GfxDeviceGLES::ReleaseComputeBuffers()
{
    for (auto& entry : m_Compute.buffers)
        ReleaseBufferStorage(entry.second);
    m_Compute.buffers.clear();
}

void GfxDeviceGLES::ReleaseComputeObjectsForReload()
{
    // The record keeps its stale name until it is rebuilt, as the mark of a program that linked.
    for (ComputeProgramGLES* program : m_Compute.programs)
    {
        // Deleting through a copy leaves the record's own name alone. If that became
        // kDeletedNameGLES, RecreateComputeObjects would take the program for one that never
        // linked and skip it.
        GLuint name = program->program;
        if (IsValidNameGLES(name))
            m_Api.DeleteProgram(name);
    }
    // From here until RecreateComputeObjects the data pointers are null, so no compute buffer may
    // be bound, updated or read in between.
    for (ComputeConstantBufferGLES* buffer : m_Compute.constantBuffers)
        ReleaseBuffer(buffer->data);
    for (auto& entry : m_Compute.buffers)
        ReleaseBufferStorage(entry.second);
}

void GfxDeviceGLES::RecreateComputeObjects()
{
    // Programs that never linked stay unusable; the others are built again from their source.
    for (ComputeProgramGLES* program : m_Compute.programs)
    {
        if (program->program == kDeletedNameGLES)
            continue;
        const GLuint name = BuildComputeProgram(m_Api, program->source);
        // A source that no longer compiles yields 0, which is stored as kDeletedNameGLES, so
        // dispatches and later reloads skip the program.
        program->program = name != 0 ? name : kDeletedNameGLES;
    }
    for (ComputeConstantBufferGLES* buffer : m_Compute.constantBuffers)
    {
        buffer->data = CreateConstantBufferStorage(buffer->size);
        // The new storage has none of the old values, so the next UpdateComputeResources has to
        // upload even if the caller's dirty bit is clear.
        buffer->needsUpload = true;
    }
    // The contents went with the context: buffers come back zero-filled, as when created.
    for (auto& entry : m_Compute.buffers)
        CreateBufferStorage(entry.second);
}

void GfxDeviceGLES::SetComputeUniform(ComputeProgram* program, const ComputeUniformInfo& info, int byteCount,
                                      const void* data)
{
    const ComputeProgramGLES* glesProgram = static_cast<const ComputeProgramGLES*>(program);
    if (glesProgram == nullptr || data == nullptr)
        return;
    // Counts four-byte components: an array of two 4 x 4 matrices expects 4 * 4 * 2 = 32, which
    // matches 128 bytes. Excess data only warns, because GL reads no more than arraySize elements.
    // Too little is refused, as GL would read past the end of the data.
    const int expected = info.rows * info.columns * info.arraySize;
    const int given = byteCount / 4;
    if (given > expected)
        WarningStringMsg("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The "
                         "excess data is being discarded.",
                         given, expected);
    else if (given < expected)
    {
        ErrorStringMsg("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set "
                       "uniform.",
                       given, expected);
        return;
    }

    // The glProgramUniform calls name their program, so the values are set without changing which
    // program is bound.
    const GLuint name = glesProgram->program;
    const GLint location = info.location;
    const GLsizei count = info.arraySize;
    const EntryPointsGLES& gl = m_Api.gl;
    const GLfloat* floats = static_cast<const GLfloat*>(data);
    const GLint* ints = static_cast<const GLint*>(data);
    const GLuint* uints = static_cast<const GLuint*>(data);
    if (info.type == 0)
    {
        // Puts columns in the tens and rows in the units. One column of three rows gives 13, a
        // three-component vector; four columns of three rows give 43, which is GL's Matrix4x3, as
        // GL also names columns first.
        const int shape = info.columns * 10 + info.rows;
        switch (shape)
        {
            case 11:
                gl.glProgramUniform1fv(name, location, count, floats);
                break;
            case 12:
                gl.glProgramUniform2fv(name, location, count, floats);
                break;
            case 13:
                gl.glProgramUniform3fv(name, location, count, floats);
                break;
            case 14:
                gl.glProgramUniform4fv(name, location, count, floats);
                break;
            case 22:
                // GL_FALSE tells GL that the data is already stored column by column, here and in
                // the other matrix cases.
                gl.glProgramUniformMatrix2fv(name, location, count, GL_FALSE, floats);
                break;
            case 33:
                gl.glProgramUniformMatrix3fv(name, location, count, GL_FALSE, floats);
                break;
            case 44:
                gl.glProgramUniformMatrix4fv(name, location, count, GL_FALSE, floats);
                break;
            case 23:
                gl.glProgramUniformMatrix2x3fv(name, location, count, GL_FALSE, floats);
                break;
            case 32:
                gl.glProgramUniformMatrix3x2fv(name, location, count, GL_FALSE, floats);
                break;
            case 24:
                gl.glProgramUniformMatrix2x4fv(name, location, count, GL_FALSE, floats);
                break;
            case 42:
                gl.glProgramUniformMatrix4x2fv(name, location, count, GL_FALSE, floats);
                break;
            case 34:
                gl.glProgramUniformMatrix3x4fv(name, location, count, GL_FALSE, floats);
                break;
            case 43:
                gl.glProgramUniformMatrix4x3fv(name, location, count, GL_FALSE, floats);
                break;
            // Reached by shapes such as 21, two columns of one row, for which GL has no matrix
            // type.
            default:
                ErrorStringMsg("ComputeShader: uniform of %d x %d floats has no setter", info.columns, info.rows);
                break;
        }
        return;
    }
    if (info.type == 1)
    {
        // The row count alone picks the setter, since GL has no integer matrix uniforms.
        switch (info.rows)
        {
            case 1:
                gl.glProgramUniform1iv(name, location, count, ints);
                break;
            case 2:
                gl.glProgramUniform2iv(name, location, count, ints);
                break;
            case 3:
                gl.glProgramUniform3iv(name, location, count, ints);
                break;
            case 4:
                gl.glProgramUniform4iv(name, location, count, ints);
                break;
            default:
                ErrorStringMsg("ComputeShader: integer uniform of %d rows has no setter", info.rows);
                break;
        }
        return;
    }
    if (info.type == 2)
    {
        switch (info.rows)
        {
            case 1:
                gl.glProgramUniform1uiv(name, location, count, uints);
                break;
            case 2:
                gl.glProgramUniform2uiv(name, location, count, uints);
                break;
            case 3:
                gl.glProgramUniform3uiv(name, location, count, uints);
                break;
            case 4:
                gl.glProgramUniform4uiv(name, location, count, uints);
                break;
            default:
                ErrorStringMsg("ComputeShader: unsigned uniform of %d rows has no setter", info.rows);
                break;
        }
        return;
    }
    ErrorStringMsg("ComputeShader: uniform of unknown type %d", info.type);
}

// Entry i of every array describes the same constant buffer: its size, its offset into data and
// its bind slot. Entries that are null or have a negative slot are passed over entirely, so a
// pending needsUpload survives for a later call.
void GfxDeviceGLES::UpdateComputeResources(int count, ComputeConstantBuffer* const buffers[], uint32_t dirtyMask,
                                           const uint8_t* data, const int sizes[], const int offsets[],
                                           const int bindSlots[])
{
    for (int i = 0; i < count; ++i)
    {
        ComputeConstantBufferGLES* buffer = static_cast<ComputeConstantBufferGLES*>(buffers[i]);
        if (buffer == nullptr || bindSlots[i] < 0)
            continue;
        // Bit i stands for buffer i, so a mask of 5 uploads buffers 0 and 2. Shifting a 32-bit
        // value by 32 or more is undefined, hence the test on i.
        const bool dirty = (i < 32 && (dirtyMask & (1u << i))) || buffer->needsUpload;
        if (dirty && data != nullptr)
        {
            // Storage that the GPU may still be reading is exchanged for a fresh one, so the
            // upload neither waits nor changes values under earlier work.
            if (buffer->data->IsBusy())
            {
                ReleaseBuffer(buffer->data);
                buffer->data = CreateConstantBufferStorage(buffer->size);
            }
            // Clamped to the storage: 256 bytes offered to a 64-byte buffer upload only the first
            // 64.
            const int bytes = std::min(sizes[i], buffer->data->GetSize());
            buffer->data->Upload(0, bytes, data + offsets[i]);
            buffer->needsUpload = false;
        }
        // Binding happens even when nothing was uploaded, and the name is read only now because
        // the exchange above may have changed it.
        m_Api.BindUniformBuffer(bindSlots[i], buffer->data->GetName());
    }
}

void GfxDeviceGLES::BindImageTexture(TextureID texture, int unit)
{
    TextureGLES* record = FindTexture(texture);
    const int format = LookupRenderTextureFormat(texture);
    // The range test has to come before the table lookup, which uses the format as its index.
    if (record == nullptr || format < 0 || format >= kRenderTextureFormatCount ||
        !GetGraphicsCaps().supportsRandomWriteFormat[format])
    {
        WarningString("Bad render texture format for random writes: Not supported as GL image unit format.");
        return;
    }
    // Has to read the old stamp, so it precedes the next line; the other way round the texture
    // would ask for a barrier against its own coming writes.
    m_Compute.barriers.Require(record->writeEpoch, kBarrierShaderImageAccess);
    // The writes happen after the next IssuePending, hence the plus one. At epoch 5 the stamp is
    // 6, and that issue records at most 5. A later use therefore still sees 5 < 6 and gets its
    // barrier, whereas a stamp of 5 could pass as covered.
    record->writeEpoch = m_Compute.barriers.GetEpoch() + 1;
    // Binds level 0 with all its layers for reading and writing, whatever the shader really does
    // with it.
    m_Api.gl.glBindImageTexture(GLuint(unit), record->name, 0, GL_TRUE, 0, GL_READ_WRITE,
                                RenderTextureFormatToGLES(format));
}

void GfxDeviceGLES::BindStorageBuffer(ComputeBufferID id, int binding, int counterBinding, bool resetCounter, bool read,
                                      bool write)
{
    ComputeBufferGLES* record = m_Compute.FindBuffer(id);
    if (record == nullptr)
        return;
    m_Api.BindShaderStorageBuffer(binding, record->data->GetName());
    if (read)
        record->data->MarkUsed();
    // Compares with earlier writes and therefore stays above the new stamp set below, for the same
    // reason as in BindImageTexture.
    m_Compute.barriers.Require(record->writeEpoch, kBarrierShaderStorage);
    if (record->flags & kComputeBufferIndirectArgs)
        m_Compute.barriers.Require(record->writeEpoch, kBarrierCommand);
    if (write)
    {
        record->writeEpoch = m_Compute.barriers.GetEpoch() + 1;
        record->data->MarkUpdated();
    }
    // A negative counterBinding means that the shader uses no counter, even if the buffer has one.
    if (record->counter != nullptr && counterBinding >= 0)
    {
        if (resetCounter)
        {
            const uint32_t zero = 0;
            record->counter->Upload(0, 4, &zero);
        }
        m_Api.BindAtomicCounterBuffer(counterBinding, record->counter->GetName());
    }
}

void GfxDeviceGLES::BindBufferParameters(const GpuProgramParameters& params, const uint8_t* values, size_t size)
{
    const std::vector<GpuProgramParameters::BufferParameter>& buffers = params.GetBufferParams();
    // The layout decides where the handles lie, not the size passed in, which may be larger.
    const size_t layoutSize = size_t(params.GetValuesSize());
    const size_t handleBytes = buffers.size() * kBufferParameterHandleSize;
    // These checks keep the handle pointer inside values: the layout must fit the given bytes, and
    // the handles must fit the layout.
    if (buffers.empty() || !GetGraphicsCaps().hasCompute || layoutSize > size || handleBytes > layoutSize)
        return;
    // The handles close the values, one per buffer parameter in order.
    const uint8_t* handle = values + layoutSize - handleBytes;
    for (const GpuProgramParameters::BufferParameter& buffer : buffers)
    {
        uint64_t id = 0;
        // Copied bytewise because nothing guarantees that the handle is aligned for a 64-bit read.
        memcpy(&id, handle, sizeof(id));
        handle += kBufferParameterHandleSize;
        // An ID of 0 marks a parameter that was not set; its binding is left as it is. The others
        // are bound for reading only.
        if (id != 0)
            BindStorageBuffer(ComputeBufferID(id), buffer.index, buffer.value, false, true, false);
    }
}

void GfxDeviceGLES::SetComputeTextures(const ComputeTextureBinding* textures, int textureCount,
                                       const ComputeBufferBinding* buffers, int bufferCount,
                                       const ComputeImageBinding* images, int imageCount)
{
    for (int i = 0; i < textureCount; ++i)
    {
        const TextureGLES* record = FindTexture(textures[i].texture);
        // An unknown texture is skipped, and its unit keeps whatever was bound there before.
        if (record == nullptr)
            continue;
        m_Compute.barriers.Require(record->writeEpoch, kBarrierTextureFetch);
        BindTexture(record->name, textures[i].dimension, textures[i].unit, textures[i].samplerKind);
    }
    for (int i = 0; i < bufferCount; ++i)
        BindStorageBuffer(buffers[i].buffer, buffers[i].binding, buffers[i].counterBinding, false, true, false);
    // Written resources come last. Their stamps lie one epoch ahead, so a read binding of the same
    // resource after that would request a barrier for writes that have not happened yet.
    for (int i = 0; i < imageCount; ++i)
    {
        const ComputeImageBinding& image = images[i];
        if (image.binding < 0)
            BindImageTexture(image.texture, int(uint32_t(image.binding) & ~kImageBindingTextureBit));
        else
            BindStorageBuffer(image.buffer, image.binding, image.counterBinding, false, false, true);
    }
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgram*& program, int x, int y, int z)
{
    const ComputeProgramGLES* glesProgram = static_cast<const ComputeProgramGLES*>(program);
    // Returning before IssuePending leaves the collected barriers pending for the next draw or
    // dispatch.
    if (glesProgram == nullptr || !IsValidNameGLES(glesProgram->program))
        return;
    m_Api.BindProgram(glesProgram->program, false);
    // Has to be set before IssuePending, which applies the mask once and then restores the
    // default.
    m_Compute.barriers.SetIssueMask(MemoryBarriersGLES::kDispatchMask);
    // Runs after all resources are bound and before the dispatch, so that this work sees what
    // earlier shaders wrote.
    m_Compute.barriers.IssuePending(m_Api);
    m_Api.gl.glDispatchCompute(GLuint(x), GLuint(y), GLuint(z));
}

void GfxDeviceGLES::DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID id, int argsOffset)
{
    ComputeBufferGLES* record = m_Compute.FindBuffer(id);
    if (record == nullptr)
        return;
    // Set before the draw preparation, because the mask affects only the next IssuePending.
    m_Compute.barriers.SetIssueMask(MemoryBarriersGLES::kIndirectDrawMask);
    BeforeDrawCall();
    m_Api.BindDrawIndirectBuffer(record->data->GetName());
    record->data->MarkUsed();
    // The offset is in bytes from the start of the buffer bound above, so that binding has to be
    // in place first.
    m_Api.DrawIndirect(topology, uintptr_t(argsOffset));
}

// Issues the barrier at once instead of leaving it pending, and does nothing if the texture is
// unknown or its writes are already covered.
void GfxDeviceGLES::IssueFramebufferBarrierFor(TextureID texture)
{
    if (const TextureGLES* record = FindTexture(texture))
        m_Compute.barriers.IssueIfNeeded(m_Api, record->writeEpoch, kBarrierFramebuffer);
}

void GfxDeviceGLES::PrepareComputeForDraw()
{
    if (!GetGraphicsCaps().hasCompute)
        return;
    // Targets are bound again on every call, which gives each one a fresh write stamp for the
    // coming draw.
    for (int i = 0; i <= m_Compute.randomWriteHighest; ++i)
    {
        if (m_Compute.randomWriteTextures[i] != 0)
            BindImageTexture(m_Compute.randomWriteTextures[i], i);
        else if (m_Compute.randomWriteBuffers[i] != 0)
        {
            const ComputeBufferGLES* record = m_Compute.FindBuffer(m_Compute.randomWriteBuffers[i]);
            // A buffer with a counter uses its slot index for the counter binding too, and -1
            // stands for no counter. The counter is not reset here, so it carries on from draw to
            // draw.
            BindStorageBuffer(m_Compute.randomWriteBuffers[i], i, record != nullptr && record->counter ? i : -1, false,
                              false, true);
        }
    }
    // Comes after the loop because binding the targets is what adds their barriers to the pending
    // set.
    m_Compute.barriers.IssuePending(m_Api);
}
