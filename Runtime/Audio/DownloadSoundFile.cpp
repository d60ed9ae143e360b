/*
 * Lets the kit play a download while it is still arriving, by answering its file calls from the
 * bytes received so far. Open creates a DownloadFile that carries the read position and the
 * estimated size; read and seek move that position, and close deletes it. Each access to the
 * received bytes happens under the download's own lock.
 */
#include "Runtime/Audio/DownloadSoundFile.h"

#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

using namespace SoundKit;

namespace
{
// The kit keeps one per open sound as the file's user data.
struct DownloadFile
{
    AudioDownload* download;
    unsigned position;
    unsigned size;
};

// received / progress, saturated to 32 bits; unknown progress gives the largest size.
unsigned EstimateSize(size_t received, float progress)
{
    const double estimate = double(received) * (1.0 / double(progress));
    // For example, 1000 bytes at progress 0.25 give 4000. Progress 0 divides to infinity; the
    // negated comparison catches that and NaN before the cast, which would be undefined for them.
    if (!(estimate < double(std::numeric_limits<unsigned>::max())))
        return std::numeric_limits<unsigned>::max();
    return unsigned(estimate);
}

// Unlocks on every return path, including the early ones.
class PartialDataLock
{
public:
    explicit PartialDataLock(AudioDownload& download) : m_Download(download) { m_Download.LockPartialData(); }
    ~PartialDataLock() { m_Download.UnlockPartialData(); }
    PartialDataLock(const PartialDataLock&) = delete;
    PartialDataLock& operator=(const PartialDataLock&) = delete;

private:
    AudioDownload& m_Download;
};
} // namespace

Result WWWSoundFileOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData)
{
    AudioDownload* download = reinterpret_cast<AudioDownload*>(const_cast<char*>(name));
    if (download == nullptr)
        return kResultInvalidParam;
    PartialDataLock lock(*download);
    const size_t received = download->GetPartialSize();
    if (received == 0)
        return kResultNotReady;
    // The estimate is made once, at open, and later seeks are still checked against it.
    const unsigned size = EstimateSize(received, download->GetProgress());
    *fileSize = size;
    *handle = download;
    *userData = ZOLVA_NEW(DownloadFile, kMemAudio)(DownloadFile{download, 0, size});
    return kResultOK;
}

Result WWWSoundFileClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return kResultInvalidParam;
    // Only the bookkeeping goes; open took no reference on the download, so none is released.
    ZOLVA_DELETE(static_cast<DownloadFile*>(userData), kMemAudio);
    return kResultOK;
}

Result WWWSoundFileRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void* userData)
{
    if (handle == nullptr)
        return kResultInvalidParam;
    AudioDownload& download = *static_cast<AudioDownload*>(handle);
    DownloadFile& file = *static_cast<DownloadFile*>(userData);
    PartialDataLock lock(download);
    const size_t received = download.GetPartialSize();
    if (received < file.position)
        return kResultNotReady;
    const size_t available = received - file.position;
    // With 1000 bytes received, position 900 and a request for 256, this copies 100 and the call
    // reports end of file.
    const unsigned count = available < sizeBytes ? unsigned(available) : sizeBytes;
    if (count > 0)
        std::memcpy(buffer, download.GetPartialData() + file.position, count);
    *bytesRead = count;
    file.position += count;
    return count < sizeBytes ? kResultFileEOF : kResultOK;
}

Result WWWSoundFileSeek(void* handle, unsigned position, void* userData)
{
    if (handle == nullptr)
        return kResultInvalidParam;
    AudioDownload& download = *static_cast<AudioDownload*>(handle);
    DownloadFile& file = *static_cast<DownloadFile*>(userData);
    PartialDataLock lock(download);
    // A position equal to the received count is accepted; a read there returns 0 bytes until more
    // arrive.
    if (download.GetPartialSize() < position || file.size < position)
        return kResultFileCouldNotSeek;
    file.position = position;
    return kResultOK;
}
