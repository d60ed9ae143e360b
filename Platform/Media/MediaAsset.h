#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Media/MediaTime.h"

// A platform error: what failed, and why when that is known.
struct MediaError
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

enum class MediaType
{
    kVideo,
    kAudio,
};

struct MediaAssetTrack
{
    // 1 for the container's first stream, 2 for the next, ...
    int32_t trackID = 0;
    MediaType mediaType = MediaType::kVideo;
    // Pixels of a video track; 0 × 0 for audio.
    double naturalWidth = 0;
    double naturalHeight = 0;
};

enum class MediaKeyStatus
{
    kUnknown,
    kLoading,
    kLoaded,
    kFailed,
};

// A movie at a URL: a file ("file://" followed by an absolute path) or a stream any protocol of
// the decoding library serves. Nothing is read until keys are loaded: loading opens the URL and
// probes its tracks on a worker thread. Key loading is the only thing done off the main thread.
// Keys: "tracks", "playable" and "duration" all load together; other keys fail.
class MediaAsset : public std::enable_shared_from_this<MediaAsset>
{
public:
    // Null for a text that is no URL (no "scheme:").
    static std::shared_ptr<MediaAsset> Create(const std::string& url);

    const std::string& url() const { return m_Url; }
    bool isFileURL() const;
    // The path of a file URL; empty otherwise.
    std::string filePath() const;
    // What the decoding library opens: the path of a file URL, else the URL itself.
    std::string openName() const;

    // Loads the keys on a worker thread and calls completion there when they are all loaded or
    // failed. The asset stays alive until then.
    void loadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion);
    // The key's state; a failed key's error goes to *error when error is not null.
    MediaKeyStatus statusOfValueForKey(const std::string& key, std::shared_ptr<MediaError>* error = nullptr) const;
    // These answer what loading found (nothing before it).
    bool isPlayable() const;
    // Invalid until loaded.
    MediaTime duration() const;
    std::vector<MediaAssetTrack> tracks() const;
    std::vector<MediaAssetTrack> tracksWithMediaType(MediaType type) const;

private:
    explicit MediaAsset(std::string url) : m_Url(std::move(url)) {}
    void Probe();

    const std::string m_Url;
    mutable std::mutex m_Mutex;
    MediaKeyStatus m_Status = MediaKeyStatus::kUnknown;
    std::shared_ptr<MediaError> m_Error;
    bool m_Playable = false;
    MediaTime m_Duration;
    std::vector<MediaAssetTrack> m_Tracks;
};

// The decoding library's text for one of its error codes, for MediaError's failure reason.
std::string MediaDecoderErrorText(int code);
