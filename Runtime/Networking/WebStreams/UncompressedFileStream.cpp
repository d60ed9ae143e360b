#include "Runtime/Networking/WebStreams/UncompressedFileStream.h"

#include <algorithm>

#include "Runtime/CoreServices/Files/MemoryFileSystem.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"

namespace
{
const size_t kBlockSize = 262144;
} // namespace

void UncompressedFileStream::Feed(const uint8_t* data, size_t size)
{
    if (IsAborted())
        return;
    if (GetProcessedSize() > m_ExpectedLength)
    {
        // Once per stream: a server that keeps sending would otherwise log every chunk.
        if (!m_ExcessLogged)
            ErrorString(Format("Processing more than expected, %llu < %llu", static_cast<unsigned long long>(GetProcessedSize()),
                               static_cast<unsigned long long>(m_ExpectedLength))
                            .c_str());
        m_ExcessLogged = true;
        return;
    }
    // The bytes are written straight from where they are, in blocks of at most 256 KiB.
    while (size > 0)
    {
        const size_t piece = std::min(size, kBlockSize);
        WriteBlock(GetProcessedSize(), data, piece);
        AddProcessedSize(piece);
        data += piece;
        size -= piece;
        if (!GetError().empty())
            break;
    }
}

bool UncompressedFileStream::CreateMemoryFile(const std::string& path, uint64_t reserve)
{
    return m_MemoryFileSystem != nullptr && m_MemoryFileSystem->SetFileData(path.c_str(), nullptr, reserve, false);
}
