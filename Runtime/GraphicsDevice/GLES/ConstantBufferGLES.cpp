/*
 * Keeps uniform data in CPU shadows and brings the matching GL buffers up to date on demand.
 * Blocks are registered once, found again by name and size, and written through the index that the
 * lookup returns. Upload then sends changed shadows and repairs bindings. Indices stay valid until
 * Clear, because entries are only ever appended.
 */
#include "Runtime/GraphicsDevice/GLES/ConstantBufferGLES.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"

void ConstantBufferListGLES::Register(ApiGLES& api, int32_t nameId, int size)
{
    // The lookup passes -1 as the slot, so testing for a duplicate does not disturb a recorded
    // binding.
    if (size <= 0 || FindIndex(nameId, size, -1) >= 0)
        return;
    // Starts dirty because the GL buffer is created without data; the first Upload gives it the
    // shadow's zeros.
    Entry entry{nameId, size, std::vector<uint8_t>(size_t(size), 0), 0, -1, true};
    entry.buffer = api.CreateBuffer(GLsizeiptr(size), nullptr, GL_DYNAMIC_DRAW);
    m_Entries.push_back(std::move(entry));
}

int ConstantBufferListGLES::FindIndex(int32_t nameId, int size, int bindSlot)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.nameId != nameId || entry.size != size)
            continue;
        if (bindSlot >= 0)
            entry.bindSlot = bindSlot;
        return int(i);
    }
    return -1;
}

void ConstantBufferListGLES::Write(int index, int offset, const void* data, int length)
{
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    Entry& entry = m_Entries[size_t(index)];
    // The end may touch the size exactly: in a 64-byte buffer, 16 bytes at 48 fit and 17 are
    // refused.
    if (offset < 0 || length < 0 || offset + length > entry.size)
    {
        ErrorStringMsg("Constant buffer write of %d bytes at %d exceeds its %d bytes", length, offset, entry.size);
        return;
    }
    uint8_t* target = entry.shadow.data() + offset;
    // Equal bytes leave the dirty flag as it was, which spares an upload when a value is set
    // again.
    if (memcmp(target, data, size_t(length)) == 0)
        return;
    memcpy(target, data, size_t(length));
    entry.dirty = true;
}

void ConstantBufferListGLES::Upload(ApiGLES& api)
{
    for (Entry& entry : m_Entries)
    {
        if (entry.dirty)
            api.BufferSubData(entry.buffer, 0, GLsizeiptr(entry.size), entry.shadow.data());
        // Checked for clean entries too, since another buffer may have taken the slot since the
        // last call.
        if (entry.bindSlot >= 0 && api.GetIndexedBufferBinding(kBufferTargetUniform, entry.bindSlot) != entry.buffer)
            api.BindUniformBuffer(entry.bindSlot, entry.buffer);
        entry.dirty = false;
    }
}

void ConstantBufferListGLES::ResetBindings()
{
    for (Entry& entry : m_Entries)
        entry.bindSlot = -1;
}

// Makes all indices handed out earlier invalid; blocks must be registered again before further
// writes.
void ConstantBufferListGLES::Clear(ApiGLES& api)
{
    for (Entry& entry : m_Entries)
        api.DeleteBuffer(entry.buffer);
    m_Entries.clear();
}
