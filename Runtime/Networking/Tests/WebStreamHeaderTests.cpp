/*
 * Checks ParseWebStreamHeader against headers built by the WebStreamWriter helpers, and the CRC32
 * functions against fixed values. The parser has three outcomes: parsed, needs more bytes, or not
 * a web stream. The tests cut, relabel or hand-build headers so that each outcome is reached at a
 * precise byte. The offsets they use depend on the field order in BuildHeader, so a change there
 * has to be carried over here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Utilities/CRC32.h"
#include "Runtime/Networking/Tests/WebStreamWriter.h"
#include "Runtime/Networking/WebStreams/WebStreamHeader.h"

using namespace WebStreamFiles;

namespace
{
int Parse(const std::vector<uint8_t>& bytes, WebStreamHeader& header)
{
    return ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size());
}

// An embedded NUL survives only if the caller builds the string with an explicit length, as in
// std::string("PK\0", 3); the plain literal form stops at the first NUL.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// With the default texts this header takes 58 bytes in version 1, 62 in version 2, which adds the
// complete size, and 66 in version 3, which adds a reserved word.
HeaderOptions TwoLevels(uint32_t version)
{
    HeaderOptions options;
    options.compressed = true;
    options.version = version;
    options.levels = {{1, 100}, {2, 300}};
    options.levelsBeforeStreaming = 1;
    return options;
}

struct HeaderCase
{
    const char* what;
    std::vector<uint8_t> bytes;
    int result;
};
} // namespace

TEST(WebStreamHeader, EdgeCasesGiveTheirResults)
{
    std::vector<uint8_t> complete = BuildHeader(TwoLevels(3), 10);
    std::vector<uint8_t> tooFewBytes = complete;
    tooFewBytes.pop_back();
    std::vector<uint8_t> headerSizePastTheBytes = BuildHeader(TwoLevels(3), 10);
    // Leaves 58 of 66 bytes: the level table is whole, but the stored header size still says 66.
    headerSizePastTheBytes.resize(headerSizePastTheBytes.size() - 8);
    HeaderOptions moreBeforeStreaming = TwoLevels(3);
    // Three levels before streaming, while the table holds two.
    moreBeforeStreaming.levelsBeforeStreaming = 3;
    // A version-2 header relabelled 3: the complete size is the last 4 bytes there are.
    std::vector<uint8_t> reservedMissing = BuildHeader(TwoLevels(2), 10);
    // The version is big-endian at bytes 9 to 12, right after the nine-byte signature, so byte 12
    // is its lowest. The header ends at byte 62, where version 3 expects four more.
    reservedMissing[12] = 3;

    const std::vector<HeaderCase> cases = {
        {"no bytes", {}, kWebStreamHeaderNeedsMoreBytes},
        {"a signature without its NUL", Bytes("ZolvaWeb"), kWebStreamHeaderNeedsMoreBytes},
        {"one letter too many", Bytes(std::string("ZolvaWebX\0", 10)), kWebStreamHeaderNotAWebStream},
        {"another signature", Bytes(std::string("PK\0", 3)), kWebStreamHeaderNotAWebStream},
        {"a header size past the bytes", headerSizePastTheBytes, kWebStreamHeaderNeedsMoreBytes},
        {"the last byte missing", tooFewBytes, kWebStreamHeaderNeedsMoreBytes},
        {"more levels before streaming than levels", BuildHeader(moreBeforeStreaming, 10), kWebStreamHeaderNotAWebStream},
        {"version 1", BuildHeader(TwoLevels(1), 10), kWebStreamHeaderParsed},
        {"version 2", BuildHeader(TwoLevels(2), 10), kWebStreamHeaderParsed},
        {"version 3", complete, kWebStreamHeaderParsed},
        {"version 3 without the reserved word", reservedMissing, kWebStreamHeaderNeedsMoreBytes},
    };
    for (const HeaderCase& c : cases)
    {
        WebStreamHeader header;
        EXPECT_EQ(Parse(c.bytes, header), c.result) << c.what;
        // The flag has to agree with the return value, so a rejected or incomplete header must not
        // look parsed.
        EXPECT_EQ(header.parsed, c.result == kWebStreamHeaderParsed) << c.what;
    }
}

TEST(WebStreamHeader, FieldsReadBackPerVersion)
{
    for (uint32_t version : {1u, 2u, 3u})
    {
        HeaderOptions options = TwoLevels(version);
        // Version 2 takes the stored signature and the others the compressed one, so both are read
        // back.
        options.compressed = version != 2;
        options.padding = 5;
        const std::vector<uint8_t> bytes = BuildHeader(options, 1000);
        WebStreamHeader header;
        ASSERT_EQ(Parse(bytes, header), kWebStreamHeaderParsed) << version;
        EXPECT_EQ(header.streamVersion, version);
        EXPECT_EQ(header.compressed, version != 2);
        EXPECT_EQ(header.engineVersion, "5.0.0f1");
        EXPECT_EQ(header.buildText, "test");
        EXPECT_EQ(header.headerSize, bytes.size());
        // The complete size counts header and body: version 2 has 62 + 5 padding bytes + 1000 =
        // 1067. Version 1 has no such field and reads as 0.
        EXPECT_EQ(header.completeSize, version >= 2 ? bytes.size() + 1000 : 0u);
        EXPECT_EQ(header.levelsBeforeStreaming, 1u);
        ASSERT_EQ(header.levels.size(), 2u);
        EXPECT_EQ(header.levels[1], std::make_pair(2u, 300u));
    }
}

TEST(WebStreamHeader, AHugeLevelCountNeedsItsBytesBeforeAnyRoomIsTaken)
{
    std::vector<uint8_t> bytes = Bytes(std::string("ZolvaRaw\0", 9));
    AppendU32(bytes, 3);
    AppendText(bytes, "v");
    AppendText(bytes, "b");
    AppendU32(bytes, 0);
    AppendU32(bytes, 30);
    AppendU32(bytes, 0);
    // At eight bytes a level this count would need over 34 GB, while the buffer ends at 64 bytes.
    // The capacity check below shows that the parser compares the count with the bytes at hand
    // before it reserves anything.
    AppendU32(bytes, 0xFFFFFFFFu);
    bytes.resize(64, 0);
    WebStreamHeader header;
    EXPECT_EQ(Parse(bytes, header), kWebStreamHeaderNeedsMoreBytes);
    EXPECT_EQ(header.levels.capacity(), 0u);
}

TEST(WebStreamCRC, NoBytesGiveZeroAndTheCheckValueHolds)
{
    EXPECT_EQ(CRC32End(CRC32Begin()), 0u);
    // The running value is passed from call to call, so Begin, Update and End keep no state of
    // their own.
    EXPECT_EQ(CRC32End(CRC32Update(CRC32Begin(), "abc", 3)), 0xD9D5C2DBu);
}
