/*
 * Opens a movie URL with the decoding library on a worker queue and keeps what it finds: tracks,
 * playability and duration. Loading moves the status from unknown to loading and then, once, to
 * loaded or failed; a settled asset is not probed again. The mutex guards the status and the
 * results, which the worker writes and other threads read through the getters.
 */
#include "Platform/Media/MediaAsset.h"

#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Media/MediaLibrary.h"

namespace
{
bool IsKnownKey(const std::string& key)
{
    return key == "tracks" || key == "playable" || key == "duration";
}

// Probes run one at a time, as the platform's loading queue does.
NSOperationQueue& LoadingQueue()
{
    static NSOperationQueue queue;
    return queue;
}
} // namespace

std::string MediaDecoderErrorText(int code)
{
    const MediaLibrary* library = GetMediaLibrary();
    if (library == nullptr)
        return kMediaLibraryUnavailable;
    // Zero-filled, so the result is a terminated string even if nothing is written to it.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    library->errorText(code, text, sizeof(text));
    return text;
}

std::shared_ptr<MediaAsset> MediaAsset::Create(const std::string& url)
{
    const size_t colon = url.find(':');
    // "movie.mp4" and ":movie" are refused, as the scheme must have at least one character; what
    // follows the colon is not checked.
    if (colon == std::string::npos || colon == 0)
        return nullptr;
    return std::shared_ptr<MediaAsset>(new MediaAsset(url));
}

bool MediaAsset::isFileURL() const
{
    // Searching backwards from position 0 can match only at the very start.
    return m_Url.rfind("file://", 0) == 0;
}

std::string MediaAsset::filePath() const
{
    return isFileURL() ? m_Url.substr(7) : std::string();
}

std::string MediaAsset::openName() const
{
    return isFileURL() ? filePath() : m_Url;
}

// The keys do not narrow the work, since one probe fills every value. A repeated call still queues
// an operation, so its completion runs too, after any probe queued before it.
void MediaAsset::loadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Status == MediaKeyStatus::kUnknown)
            m_Status = MediaKeyStatus::kLoading;
    }
    // Needs an asset owned by a shared_ptr, which Create ensures.
    std::shared_ptr<MediaAsset> self = shared_from_this();
    LoadingQueue().addOperation([self, completion = std::move(completion)] {
        self->Probe();
        completion();
    });
}

void MediaAsset::Probe()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A second queued load finds the status already settled and leaves, which keeps the tracks
        // from being appended twice.
        if (m_Status != MediaKeyStatus::kLoading)
            return;
    }
    const MediaLibrary* library = GetMediaLibrary();
    if (library == nullptr)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Status = MediaKeyStatus::kFailed;
        m_Error = std::make_shared<MediaError>(MediaError{"The operation could not be completed", kMediaLibraryUnavailable});
        return;
    }
    // Streamed URLs need the library's network layer, set up once per process.
    static const int network = library->formatNetworkInit();
    (void)network;
    AVFormatContext* format = nullptr;
    int result = library->formatOpenInput(&format, openName().c_str(), nullptr, nullptr);
    if (result >= 0)
        result = library->formatFindStreamInfo(format, nullptr);
    // Taken only after the slow opening and probing, so status queries are not held up by them. It
    // is then held to the end, so readers see all the results or none.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (result < 0)
    {
        m_Status = MediaKeyStatus::kFailed;
        m_Error = std::make_shared<MediaError>(MediaError{"The operation could not be completed", MediaDecoderErrorText(result)});
        // Frees the context when only the stream probing failed; after a failed open the pointer
        // is null and there is nothing to close.
        library->formatCloseInput(&format);
        return;
    }
    // Skipped streams still use up a number: video, subtitles, audio give track IDs 1 and 3.
    // MediaAssetReader relies on this when it turns an ID back into a stream index.
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVCodecParameters* parameters = format->streams[i]->codecpar;
        const bool decodable = library->codecFindDecoder(parameters->codec_id) != nullptr;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO)
            m_Tracks.push_back({int32_t(i + 1), MediaType::kVideo, double(parameters->width), double(parameters->height)});
        else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
            m_Tracks.push_back({int32_t(i + 1), MediaType::kAudio, 0, 0});
        else
            continue;
        // One audio or video stream with a decoder is enough.
        m_Playable = m_Playable || decodable;
    }
    // Microseconds: the library's own time base.
    m_Duration = format->duration == AV_NOPTS_VALUE ? MediaTime{} : MediaTimeMake(format->duration, AV_TIME_BASE);
    m_Status = MediaKeyStatus::kLoaded;
    // Must come last, since the stream parameters read above belong to the context.
    library->formatCloseInput(&format);
}

MediaKeyStatus MediaAsset::statusOfValueForKey(const std::string& key, std::shared_ptr<MediaError>* error) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!IsKnownKey(key))
    {
        // An unknown key follows the shared status while loading is under way and fails once it
        // has settled, even if the asset itself loaded well.
        if (m_Status == MediaKeyStatus::kLoaded || m_Status == MediaKeyStatus::kFailed)
        {
            if (error)
                *error = std::make_shared<MediaError>(MediaError{"The requested key is not known", key});
            return MediaKeyStatus::kFailed;
        }
        return m_Status;
    }
    if (m_Status == MediaKeyStatus::kFailed && error)
        *error = m_Error;
    return m_Status;
}

bool MediaAsset::isPlayable() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Playable;
}

MediaTime MediaAsset::duration() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Duration;
}

std::vector<MediaAssetTrack> MediaAsset::tracks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Tracks;
}

std::vector<MediaAssetTrack> MediaAsset::tracksWithMediaType(MediaType type) const
{
    std::vector<MediaAssetTrack> result;
    // tracks() locks and returns a copy. Locking here as well would deadlock, as the mutex is not
    // recursive.
    for (const MediaAssetTrack& track : tracks())
        if (track.mediaType == type)
            result.push_back(track);
    return result;
}
