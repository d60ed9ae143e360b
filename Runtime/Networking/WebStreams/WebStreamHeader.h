#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The header of a streamed web file: one downloadable archive of named files behind this header,
// its body either LZMA-compressed ("ZolvaWeb") or stored ("ZolvaRaw"). Integers are unsigned
// 32-bit big-endian, texts NUL-ended. The body starts at the header size.
struct WebStreamHeader
{
    uint32_t streamVersion = 0;
    std::string engineVersion;
    std::string buildText;
    uint32_t minimumStreamedBytes = 0;
    uint32_t headerSize = 0;
    // Header and body; 0 for stream versions below 2, which do not carry it.
    uint32_t completeSize = 0;
    // Levels that must be ready before the download counts as usable.
    uint32_t levelsBeforeStreaming = 0;
    // Per level: a value kept as it was read, then the uncompressed body bytes that must have been
    // processed for the level to be ready.
    std::vector<std::pair<uint32_t, uint32_t>> levels;
    bool parsed = false;
    bool compressed = false;
};

enum WebStreamHeaderResult
{
    kWebStreamHeaderParsed = 0,
    kWebStreamHeaderNeedsMoreBytes = 1,
    kWebStreamHeaderNotAWebStream = 2
};

// Parses [first, last) into header (a WebStreamHeaderResult). Reads stay inside the bytes given,
// and room for the level records is taken only once their bytes are all there. A header whose
// size field lies past the bytes given needs more bytes; more levels before streaming than levels
// is not a streamed file.
int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* first, const uint8_t* last);
