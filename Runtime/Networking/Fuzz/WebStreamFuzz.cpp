// Feeds arbitrary bytes as a whole streamed web file: the header is parsed, and a body that
// follows it goes through the file stream its signature calls for, into memory or into the
// download cache, in pieces of a size the input picks, then the stream is finished and destroyed.
//
// Input: one choice byte (bit 0: the download cache; bits 1 to 3: the piece size, 1 << (4 + 2n)
// bytes; bit 4: an expected CRC of 1), then the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Fuzz/FuzzFiles.h"
#include "Runtime/CoreServices/Utilities/GUID.h"
#include "Runtime/Networking/WebStreams/FileStream.h"
#include "Runtime/Networking/WebStreams/WebStreamHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    StartFuzzRuntimeOnce();
    static const bool documents = [] {
        SetPlatformFolder(kPlatformFolderDocuments, (FuzzScratchFolder() / "documents").string());
        return true;
    }();
    (void)documents;

    const uint8_t choice = data[0];
    const uint8_t* file = data + 1;
    const uint8_t* last = data + size;
    WebStreamHeader header;
    if (ParseWebStreamHeader(header, file, last) != kWebStreamHeaderParsed)
        return 0;
    const uint8_t* body = file + std::min<size_t>(header.headerSize, size_t(last - file));
    const size_t piece = size_t(1) << (4 + 2 * ((choice >> 1) & 7));
    FileStream* stream = CreateFileStream(header.compressed, (choice & 1) != 0 ? "http://fuzz.invalid/data.zolva" : "", Hash128(),
                                          (choice & 0x10) != 0 ? 1 : 0, uint32_t(header.completeSize - header.headerSize));
    for (const uint8_t* p = body; p < last && stream->GetError().empty(); p += std::min(piece, size_t(last - p)))
        stream->Feed(p, std::min(piece, size_t(last - p)));
    if (stream->GetError().empty() && stream->GetProcessedSize() == stream->GetExpectedSize())
        stream->Finish();
    stream->GetDirectory();
    DestroyFileStream(stream);
    return 0;
}
