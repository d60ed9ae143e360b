/*
 * Builds web stream files for the tests: a header, then a body that is a directory followed by
 * file data, stored or LZMA-compressed. BuildWebStream runs the whole path; the other functions
 * expose its steps so that a test can supply a body, directory or size field of its own. Header
 * and directory integers are big-endian and texts end in a NUL, whereas the LZMA size field is
 * little-endian.
 */
#include "Runtime/Networking/Tests/WebStreamWriter.h"

#include <algorithm>
#include <lzma.h>

namespace WebStreamFiles
{
// Highest byte first: 300 becomes 00 00 01 2C.
void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void AppendText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Four bytes of entry count, then for each file its name, a NUL and two 32-bit fields.
// "CAB-levels" and "CAB-levels.resS" give 4 + 19 + 24 = 47. It has to stay in step with what
// BuildBody writes.
uint32_t DirectorySize(const std::vector<std::string>& names)
{
    uint32_t size = 4;
    for (const std::string& name : names)
        size += uint32_t(name.size()) + 1 + 8;
    return size;
}

// Offsets and sizes are written as given, without being compared with data, so a directory can
// disagree with its contents.
std::vector<uint8_t> BuildBody(const std::vector<DirectoryEntry>& entries, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> body;
    AppendU32(body, uint32_t(entries.size()));
    for (const DirectoryEntry& entry : entries)
    {
        AppendText(body, entry.name);
        AppendU32(body, entry.offset);
        AppendU32(body, entry.size);
    }
    body.insert(body.end(), data.begin(), data.end());
    return body;
}

std::vector<uint8_t> BuildBody(const std::vector<StreamFile>& files)
{
    std::vector<std::string> names;
    for (const StreamFile& file : files)
        names.push_back(file.name);
    // Offsets count from the start of the body, so the first file begins right after the
    // directory: files of 200000 and 300000 bytes start at 47 and 200047.
    uint32_t offset = DirectorySize(names);
    std::vector<DirectoryEntry> entries;
    std::vector<uint8_t> data;
    for (const StreamFile& file : files)
    {
        entries.push_back({file.name, offset, uint32_t(file.data.size())});
        offset += uint32_t(file.data.size());
        data.insert(data.end(), file.data.begin(), file.data.end());
    }
    return BuildBody(entries, data);
}

// Produces the legacy .lzma format, or an empty vector if the encoder cannot be set up or fails.
// dictionarySize replaces the one the preset chose.
std::vector<uint8_t> CompressBody(const std::vector<uint8_t>& body, uint32_t preset, uint32_t dictionarySize)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, preset);
    options.dict_size = dictionarySize;
    lzma_stream stream = LZMA_STREAM_INIT;
    std::vector<uint8_t> out;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        return out;
    out.resize(body.size() + body.size() / 2 + 65536);
    stream.next_in = body.data();
    stream.avail_in = body.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    lzma_ret result;
    do
    {
        // All the input is handed over up front, so every call can already ask to finish; the loop
        // only repeats to get more output room.
        result = lzma_code(&stream, LZMA_FINISH);
        if (result == LZMA_OK && stream.avail_out == 0)
        {
            const size_t used = out.size();
            out.resize(used * 2);
            // Resizing may move the buffer, so the output pointer is set again, just past the
            // bytes already written.
            stream.next_out = out.data() + used;
            stream.avail_out = out.size() - used;
        }
    } while (result == LZMA_OK);
    out.resize(result == LZMA_STREAM_END ? out.size() - stream.avail_out : 0);
    lzma_end(&stream);
    if (!out.empty())
        SetUncompressedSizeField(out, body.size());
    return out;
}

// The size follows one properties byte and four dictionary-size bytes, lowest byte first.
// compressed must hold at least 13 bytes.
void SetUncompressedSizeField(std::vector<uint8_t>& compressed, uint64_t size)
{
    for (int i = 0; i < 8; ++i)
        compressed[5 + i] = uint8_t(size >> (8 * i));
}

std::vector<uint8_t> BuildHeader(const HeaderOptions& options, uint32_t bodySize)
{
    std::vector<uint8_t> fields;
    AppendText(fields, options.compressed ? "ZolvaWeb" : "ZolvaRaw");
    AppendU32(fields, options.version);
    AppendText(fields, options.engineVersion);
    AppendText(fields, options.buildText);
    AppendU32(fields, 0);
    const size_t headerSizeAt = fields.size();
    // A placeholder: the header size is known only once every field and the padding are in place,
    // so its position is kept and the value copied in later.
    AppendU32(fields, 0);
    AppendU32(fields, options.levelsBeforeStreaming);
    AppendU32(fields, uint32_t(options.levels.size()));
    for (const std::pair<uint32_t, uint32_t>& level : options.levels)
    {
        AppendU32(fields, level.first);
        AppendU32(fields, level.second);
    }
    const size_t completeSizeAt = fields.size();
    if (options.version >= 2)
        AppendU32(fields, 0);
    if (options.version >= 3)
        AppendU32(fields, 0);
    // Padding goes in before the size is taken, so it counts as part of the header.
    fields.resize(fields.size() + options.padding, 0);
    const uint32_t headerSize = uint32_t(fields.size());
    std::vector<uint8_t> value;
    AppendU32(value, headerSize);
    std::copy(value.begin(), value.end(), fields.begin() + headerSizeAt);
    if (options.version >= 2)
    {
        value.clear();
        // bodySize is the size as it stands in the file, so for a compressed body the compressed
        // size.
        AppendU32(value, headerSize + bodySize);
        std::copy(value.begin(), value.end(), fields.begin() + completeSizeAt);
    }
    return fields;
}

// The body is appended untouched, so the caller has to make it match options.compressed.
std::vector<uint8_t> BuildWebStreamFromBody(const std::vector<uint8_t>& body, const HeaderOptions& options)
{
    std::vector<uint8_t> file = BuildHeader(options, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::vector<uint8_t> BuildWebStream(const std::vector<StreamFile>& files, const HeaderOptions& options)
{
    const std::vector<uint8_t> body = BuildBody(files);
    return BuildWebStreamFromBody(options.compressed ? CompressBody(body) : body, options);
}
} // namespace WebStreamFiles
