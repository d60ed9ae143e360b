#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/GIKit/GIKitStream.h"

class FileAccessor;

// The GI kit's stream over an open file. The kit reads its precomputed data in many small
// elements (4- and 16-byte headers), so reads go through one 4096-byte window aligned to 4096:
// a request inside the window is copied from it, a request that fits in one aligned block refills
// the window with that block, and anything larger is read straight into its destination. Writes
// collect in the same window and go to the file when a write leaves it, before the window is
// refilled for a read, and when the stream is destroyed.
//
// The accessor is borrowed and must stay open while the stream lives. Main thread only.
class GIFileStream final : public GIKit::IStream
{
public:
    static constexpr size_t kWindowSize = 4096;

    explicit GIFileStream(FileAccessor& accessor);
    ~GIFileStream();
    GIFileStream(const GIFileStream&) = delete;
    GIFileStream& operator=(const GIFileStream&) = delete;

    // Whole elements transferred. A failed or short transfer clears the state; a request whose
    // byte count overflows transfers nothing and clears it too.
    size_t Read(void* destination, size_t elementSize, size_t count) override;
    size_t Write(const void* source, size_t elementSize, size_t count) override;
    int64_t GetPosition() const override { return int64_t(m_Position); }
    // False, position kept, for a negative position or one past the end of the data (the file
    // and any written bytes still in the window): callers check lengths read from the file this
    // way before they allocate for them.
    bool SetPosition(int64_t position) override;
    bool IsEof() const override { return false; }
    bool IsOk() const override { return m_Good != 0; }

    uint64_t GetWindowStart() const { return m_WindowStart; }
    uint64_t GetWindowLength() const { return m_WindowLength; }

private:
    // Writes the window's bytes to the file when they were written by Write; false on failure.
    bool FlushWindow();

    FileAccessor& m_Accessor;
    uint8_t m_Good = 1;
    uint64_t m_Position = 0;
    uint64_t m_WindowStart = 0;
    uint64_t m_WindowLength = 0;
    // The window holds written bytes the file does not have yet.
    bool m_WindowDirty = false;
    uint8_t m_Window[kWindowSize];
};
