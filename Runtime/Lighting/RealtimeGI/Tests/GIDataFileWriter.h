#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/GIKit/GIKitRecords.h"
#include "Platform/GIKit/GIKitStream.h"
#include "Runtime/Lighting/RealtimeGI/GIDataFiles.h"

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

// The kinds of one system's files, as the repository reads them.
enum GIFixtureKind
{
    kGIFixtureIws,
    kGIFixtureVis,
    kGIFixtureRsc,
    kGIFixtureTaw,
    kGIFixtureRnt,
    kGIFixtureEcm,
    kGIFixtureKindCount
};

inline std::string GIFixturePath(const std::string& folder, const Hash128& hash, int kind)
{
    static const char* const kExtensions[] = {"iws.neo", "vis", "rsc.neo", "taw", "rnt", "ecm"};
    return folder + "/" + BuildGIDataFileName(hash, kExtensions[kind]);
}

inline void WriteGIFixtureBytes(const std::string& path, const void* bytes, size_t size)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(bytes), std::streamsize(size));
}

inline void WriteGIFixtureFile(const std::string& path, const GIDataFileWriter& writer)
{
    GIKit::MemoryStream stream = writer.Stream();
    WriteGIFixtureBytes(path, stream.GetData(), stream.GetSize());
}

// The six files of one system under folder: every block 4 bytes, the core's albedo size
// albedoWidth × albedoHeight, the albedo workspace's material section materialSection, a 2 × 2
// normal texture and a chart map of chartWidth × chartHeight values 0, 1, 2, …; the system's GUID
// is guid, its environment resolution environmentResolution and its output size its albedo size.
inline void WriteGIFixtureSystem(const std::string& folder, const Hash128& hash, int32_t albedoWidth = 4,
                                 int32_t albedoHeight = 2, std::vector<uint8_t> materialSection = {1, 2, 3, 4},
                                 int32_t chartWidth = 2, int32_t chartHeight = 1, GIKit::Guid guid = GIKit::Guid{7, 8},
                                 int32_t environmentResolution = 8)
{
    GIFixtureBlock block;
    block.platform = 5;
    block.bytes = {1, 2, 3, 4};
    GIFixtureBlock material = block;
    material.bytes = std::move(materialSection);
    GIDataFileWriter iws, vis, rsc, taw, rnt, ecm;
    iws.BlockFile(GIKit::InputWorkspace::kVersion, GIFixtureCoreHeader(guid.a, guid.b), GIKit::InputWorkspace::kHeaderSize,
                  std::vector<GIFixtureBlock>(6, block));
    vis.Visibility({9, 9, 9});
    rsc.BlockFile(GIKit::SystemCore::kVersion,
                  GIFixtureCoreHeader(guid.a, guid.b, {environmentResolution, albedoWidth, albedoHeight, albedoWidth, albedoHeight}),
                  GIKit::SystemCore::kHeaderSize, std::vector<GIFixtureBlock>(3, block));
    taw.BlockFile(GIKit::AlbedoWorkspace::kVersion, {}, GIKit::AlbedoWorkspace::kHeaderSize, {block, material});
    rnt.Value(int32_t(2));
    rnt.Value(int32_t(2));
    for (uint32_t texel : {11u, 12u, 13u, 14u})
        rnt.Value(texel);
    std::vector<uint32_t> charts(size_t(chartWidth) * size_t(chartHeight));
    for (size_t i = 0; i < charts.size(); ++i)
        charts[i] = uint32_t(i);
    ecm.IndexMap(chartWidth, chartHeight, charts);
    const GIDataFileWriter* writers[kGIFixtureKindCount] = {&iws, &vis, &rsc, &taw, &rnt, &ecm};
    for (int kind = 0; kind < kGIFixtureKindCount; ++kind)
        WriteGIFixtureFile(GIFixturePath(folder, hash, kind), *writers[kind]);
}

// One probe set's core file under folder: probeCount probes, the GUID and environment resolution given.
inline void WriteGIFixtureProbeSet(const std::string& folder, const Hash128& hash, GIKit::Guid guid, int32_t probeCount,
                                   int32_t environmentResolution = 8)
{
    GIFixtureBlock block;
    block.platform = 5;
    block.bytes = {1, 2, 3, 4};
    GIDataFileWriter rpc;
    rpc.BlockFile(GIKit::ProbeSetCore::kVersion, GIFixtureCoreHeader(guid.a, guid.b, {environmentResolution, probeCount}),
                  GIKit::ProbeSetCore::kHeaderSize, std::vector<GIFixtureBlock>(5, block));
    WriteGIFixtureFile(folder + "/" + BuildGIDataFileName(hash, "rpc.neo"), rpc);
}
