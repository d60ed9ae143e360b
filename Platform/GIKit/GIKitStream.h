#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/GIKit/GIKitMemory.h"

namespace GIKit
{
// The kit reads and writes its data through this. Reads and writes move whole elements; a
// request that cannot be met in full moves what fits and clears the state, which stays
// cleared: IsOk is true only while no transfer has fallen short.
class IStream
{
public:
    // Elements read into destination.
    virtual size_t Read(void* destination, size_t elementSize, size_t count) = 0;
    // Elements written from source.
    virtual size_t Write(const void* source, size_t elementSize, size_t count) = 0;
    virtual int64_t GetPosition() const = 0;
    // False (position unchanged) for a position outside the stream.
    virtual bool SetPosition(int64_t position) = 0;
    virtual bool IsEof() const = 0;
    virtual bool IsOk() const = 0;

protected:
    ~IStream() = default;
};

// A stream over bytes it owns: writes extend it, reads take from the position on.
class MemoryStream final : public IStream
{
public:
    MemoryStream() = default;
    MemoryStream(const void* bytes, size_t size);

    size_t Read(void* destination, size_t elementSize, size_t count) override;
    size_t Write(const void* source, size_t elementSize, size_t count) override;
    int64_t GetPosition() const override { return int64_t(m_Position); }
    bool SetPosition(int64_t position) override;
    bool IsEof() const override { return m_Position >= m_Bytes.size(); }
    bool IsOk() const override { return m_Ok; }

    const uint8_t* GetData() const { return m_Bytes.data(); }
    size_t GetSize() const { return m_Bytes.size(); }

private:
    std::vector<uint8_t, StlAllocator<uint8_t>> m_Bytes;
    size_t m_Position = 0;
    bool m_Ok = true;
};
} // namespace GIKit
