#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writes streamed web files, the mirror image of their reader, for tests, fuzz seeds and
// benchmarks: a header (stream versions 1 to 3), a directory and file data, stored or as an
// LZMA-alone body.
namespace WebStreamFiles
{
struct StreamFile
{
    std::string name;
    std::vector<uint8_t> data;
};

// A directory entry as stored, for directories that do not match their data.
struct DirectoryEntry
{
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// The uncompressed body: the directory, then the files back to back in their order.
std::vector<uint8_t> BuildBody(const std::vector<StreamFile>& files);
// The directory as given, followed by data.
std::vector<uint8_t> BuildBody(const std::vector<DirectoryEntry>& entries, const std::vector<uint8_t>& data);
// The byte length of a directory of these names.
uint32_t DirectorySize(const std::vector<std::string>& names);

// An LZMA-alone body (5 property bytes, the 8-byte uncompressed size, the compressed data) at the
// given preset (0 fastest to 9) and dictionary size.
std::vector<uint8_t> CompressBody(const std::vector<uint8_t>& body, uint32_t preset = 6, uint32_t dictionarySize = 1u << 20);
// Replaces the uncompressed-size field of an LZMA-alone body.
void SetUncompressedSizeField(std::vector<uint8_t>& compressed, uint64_t size);

struct HeaderOptions
{
    bool compressed = false;
    uint32_t version = 3;
    std::string engineVersion = "5.0.0f1";
    std::string buildText = "test";
    // Per level: the stored first value and the uncompressed body bytes it needs.
    std::vector<std::pair<uint32_t, uint32_t>> levels;
    uint32_t levelsBeforeStreaming = 0;
    // Bytes after the fields, inside the header.
    uint32_t padding = 0;
};

// The header for a body of bodySize bytes (as it lies in the file); its header size and complete
// size follow from the fields.
std::vector<uint8_t> BuildHeader(const HeaderOptions& options, uint32_t bodySize);
// Header and body, compressed with the default preset when the options say so.
std::vector<uint8_t> BuildWebStream(const std::vector<StreamFile>& files, const HeaderOptions& options);
std::vector<uint8_t> BuildWebStreamFromBody(const std::vector<uint8_t>& body, const HeaderOptions& options);

void AppendU32(std::vector<uint8_t>& out, uint32_t value);
void AppendText(std::vector<uint8_t>& out, const std::string& text);
} // namespace WebStreamFiles
