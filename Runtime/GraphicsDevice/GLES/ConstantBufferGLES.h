#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"

// The device's uniform buffers: one GL buffer and a CPU shadow per (name, size) that a
// program's uniform blocks registered. Values are written into the shadow, compared first,
// and the whole buffer goes to GL before a draw only when something changed. Owned by the
// GLES device; used on the thread that owns the GL context.
//
// Buffers are told apart by name and size together: names of blocks that the shader
// property registry does not know intern to -1, and such blocks must not collide.
class ConstantBufferListGLES
{
public:
    ConstantBufferListGLES() = default;
    ConstantBufferListGLES(const ConstantBufferListGLES&) = delete;
    ConstantBufferListGLES& operator=(const ConstantBufferListGLES&) = delete;

    // Creates a zeroed buffer for (nameId, size) unless one exists.
    void Register(ApiGLES& api, int32_t nameId, int size);
    // The buffer's index, -1 when none; a bindSlot of 0 or more is recorded as the uniform-buffer
    // binding the buffer must occupy at the next Upload.
    int FindIndex(int32_t nameId, int size, int bindSlot);
    // Copies `length` bytes at `offset` into the shadow when they differ (out-of-range writes
    // are refused with an error).
    void Write(int index, int offset, const void* data, int length);
    // Sends every changed shadow and binds every buffer that has a binding slot.
    void Upload(ApiGLES& api);
    // Forgets every binding slot; the next program records its own.
    void ResetBindings();
    // Deletes every buffer.
    void Clear(ApiGLES& api);

    size_t GetCount() const { return m_Entries.size(); }
    bool IsDirty(int index) const { return m_Entries[size_t(index)].dirty; }
    GLuint GetBuffer(int index) const { return m_Entries[size_t(index)].buffer; }
    int GetBindSlot(int index) const { return m_Entries[size_t(index)].bindSlot; }

private:
    struct Entry
    {
        int32_t nameId;
        int size;
        std::vector<uint8_t> shadow;
        GLuint buffer;
        int bindSlot; // -1 none
        bool dirty;
    };
    std::vector<Entry> m_Entries;
};
