/*
 * Turns the first bytes of a streamed web file into a WebStreamHeader, or reports that more bytes
 * are needed or that this is no such file. One cursor walks the fields in file order, and each
 * read checks the bytes left before it moves. No position is kept between calls, so a caller that
 * had too few bytes passes the range again from its first byte. Fields are stored as they are
 * read, so the header counts only when the result is parsed.
 */
#include "Runtime/Networking/WebStreams/WebStreamHeader.h"

#include <cstring>

namespace
{
// A cursor over bytes that never reads past their end.
class HeaderReader
{
public:
    HeaderReader(const uint8_t* first, const uint8_t* last) : m_Cursor(first),
                                                              m_Last(last) {}

    bool ReadText(std::string& text)
    {
        // The search ends at the last byte given, so a text whose NUL has not arrived fails and
        // leaves the cursor in place.
        const void* end = memchr(m_Cursor, 0, size_t(m_Last - m_Cursor));
        if (end == nullptr)
            return false;
        text.assign(reinterpret_cast<const char*>(m_Cursor), static_cast<const uint8_t*>(end) - m_Cursor);
        m_Cursor = static_cast<const uint8_t*>(end) + 1;
        return true;
    }

    bool ReadU32(uint32_t& value)
    {
        if (Remaining() < 4)
            return false;
        // Each byte is widened before its shift; 00 01 00 02 gives 65538.
        value = uint32_t(m_Cursor[0]) << 24 | uint32_t(m_Cursor[1]) << 16 | uint32_t(m_Cursor[2]) << 8 | uint32_t(m_Cursor[3]);
        m_Cursor += 4;
        return true;
    }

    size_t Remaining() const { return size_t(m_Last - m_Cursor); }

private:
    const uint8_t* m_Cursor;
    const uint8_t* m_Last;
};
} // namespace

int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* first, const uint8_t* last)
{
    if (first == nullptr || last <= first)
        return kWebStreamHeaderNeedsMoreBytes;
    HeaderReader reader(first, last);
    std::string signature;
    // Until the NUL is there, even a signature with the wrong letters asks for more bytes.
    if (!reader.ReadText(signature))
        return kWebStreamHeaderNeedsMoreBytes;
    if (signature != "ZolvaWeb" && signature != "ZolvaRaw")
        return kWebStreamHeaderNotAWebStream;
    header.compressed = signature == "ZolvaWeb";

    if (!reader.ReadU32(header.streamVersion) || !reader.ReadText(header.engineVersion) ||
        !reader.ReadText(header.buildText) || !reader.ReadU32(header.minimumStreamedBytes) ||
        !reader.ReadU32(header.headerSize))
        return kWebStreamHeaderNeedsMoreBytes;
    if (uint64_t(header.headerSize) > uint64_t(last - first))
        return kWebStreamHeaderNeedsMoreBytes;

    uint32_t levelCount = 0;
    if (!reader.ReadU32(header.levelsBeforeStreaming) || !reader.ReadU32(levelCount))
        return kWebStreamHeaderNeedsMoreBytes;
    if (header.levelsBeforeStreaming > levelCount)
        return kWebStreamHeaderNotAWebStream;
    // Multiplied in 64 bits, since a count of 0x20000000 times 8 would wrap to 0 in 32 bits and
    // pass. After this test the reads in the loop cannot run short, so their results are not
    // checked.
    if (uint64_t(levelCount) * 8 > reader.Remaining())
        return kWebStreamHeaderNeedsMoreBytes;
    header.levels.clear();
    header.levels.reserve(levelCount);
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        std::pair<uint32_t, uint32_t> level;
        reader.ReadU32(level.first);
        reader.ReadU32(level.second);
        header.levels.push_back(level);
    }

    header.completeSize = 0;
    if (header.streamVersion >= 2 && !reader.ReadU32(header.completeSize))
        return kWebStreamHeaderNeedsMoreBytes;
    // From version 3 on, four further bytes must be present, but their value is not stored.
    if (header.streamVersion >= 3 && reader.Remaining() < 4)
        return kWebStreamHeaderNeedsMoreBytes;
    header.parsed = true;
    return kWebStreamHeaderParsed;
}
