#pragma once

#include <cstdint>
#include <vector>

#include "Platform/GIKit/GIKitRecords.h"
#include "Platform/GIKit/GIKitStream.h"

// Writes the GI data file layouts for test fixtures (no GI data ships anywhere else): block
// files, visibility blobs and chart index maps, little-endian, into a kit memory stream.
struct GIFixtureBlock
{
    uint16_t field = 0;
    uint16_t platform = 0;
    std::vector<uint8_t> bytes;
    // When set, written as the length instead of the byte count (for damaged files).
    bool overrideLength = false;
    int32_t length = 0;
};

class GIDataFileWriter
{
public:
    template<class T>
    void Value(const T& value)
    {
        m_Stream.Write(&value, sizeof(T), 1);
    }

    void Bytes(const std::vector<uint8_t>& bytes)
    {
        if (!bytes.empty())
            m_Stream.Write(bytes.data(), 1, bytes.size());
    }

    // Magic, version, the fixed header (padded or cut to headerSize) and the blocks in order.
    void BlockFile(uint32_t version, std::vector<uint8_t> header, int headerSize, const std::vector<GIFixtureBlock>& blocks,
                   uint32_t magic = GIKit::kBlockFileMagic)
    {
        Value(magic);
        Value(version);
        header.resize(size_t(headerSize), 0);
        Bytes(header);
        for (const GIFixtureBlock& block : blocks)
        {
            Value(block.field);
            Value(block.platform);
            Value(block.overrideLength ? block.length : int32_t(block.bytes.size()));
            Bytes(block.bytes);
        }
    }

    void Visibility(const std::vector<uint8_t>& bytes)
    {
        Value(int32_t(bytes.size()));
        Bytes(bytes);
    }

    void IndexMap(int32_t width, int32_t height, const std::vector<uint32_t>& values)
    {
        Value(width);
        Value(height);
        for (uint32_t value : values)
            Value(value);
    }

    // A stream over what was written, read from the start; the bytes are cut to size when given.
    GIKit::MemoryStream Stream(size_t size = SIZE_MAX) const
    {
        return GIKit::MemoryStream(m_Stream.GetData(), size < m_Stream.GetSize() ? size : m_Stream.GetSize());
    }
    size_t Size() const { return m_Stream.GetSize(); }

private:
    GIKit::MemoryStream m_Stream;
};

// A header with the GUID at offset 0 and int32 values from offset 16 on (the core headers'
// layout).
inline std::vector<uint8_t> GIFixtureCoreHeader(uint64_t guidA, uint64_t guidB, std::vector<int32_t> values = {})
{
    std::vector<uint8_t> header(16 + values.size() * 4, 0);
    memcpy(header.data(), &guidA, 8);
    memcpy(header.data() + 8, &guidB, 8);
    for (size_t i = 0; i < values.size(); ++i)
        memcpy(header.data() + 16 + i * 4, &values[i], 4);
    return header;
}
