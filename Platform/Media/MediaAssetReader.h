#pragma once

#include <cstdint>
#include <memory>

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/VideoBufferKit/VideoBufferKit.h"

// Asset readers: decode a file asset's video track, frame by frame in presentation order, into
// BGRA sample buffers. Only local files can be read (a streamed asset has no reader), only video
// tracks have outputs, and a reader takes one output. Main thread only.

// A decoded frame: its image and when it is to be shown.
class MediaSampleBuffer : public SampleBuffer
{
public:
    MediaTime presentationTime;
};

// The sample's presentation time; invalid for a sample that is not a MediaSampleBuffer.
MediaTime SampleBufferGetPresentationTimeStamp(const SampleBuffer* sample);

enum class MediaAssetReaderStatus
{
    kUnknown,
    kReading,
    kCompleted,
    kFailed,
    kCancelled,
};

class MediaAssetReader;

class MediaAssetReaderTrackOutput
{
public:
    // Only kVideoBufferPixelFormat32BGRA is produced; null for a track that is not video.
    static std::shared_ptr<MediaAssetReaderTrackOutput> Create(const MediaAssetTrack& track, uint32_t pixelFormat);

    const MediaAssetTrack& track() const { return m_Track; }
    // Stored: the frames are always fresh buffers here.
    bool alwaysCopiesSampleData = true;
    // The next frame, with one reference for the caller; null at the end of the time range, or
    // while the reader is not reading.
    SampleBuffer* copyNextSampleBuffer();

private:
    friend class MediaAssetReader;
    explicit MediaAssetReaderTrackOutput(const MediaAssetTrack& track) : m_Track(track) {}
    MediaAssetTrack m_Track;
    // The reader the output was added to; cleared when that reader goes away.
    MediaAssetReader* m_Reader = nullptr;
};

class MediaAssetReader
{
public:
    // Null, with *error set when error is not null, for an asset that is not a local file or
    // when the stand-in is told to fail.
    static std::unique_ptr<MediaAssetReader> Create(std::shared_ptr<MediaAsset> asset, std::shared_ptr<MediaError>* error);
    ~MediaAssetReader();
    MediaAssetReader(const MediaAssetReader&) = delete;
    MediaAssetReader& operator=(const MediaAssetReader&) = delete;

    // Frames before start or at or after start + duration are skipped; an invalid duration
    // reads to the end.
    void setTimeRange(MediaTime start, MediaTime duration);
    // False once reading started, when the output already belongs to a reader, when this
    // reader has an output, or when the stand-in is told to refuse.
    bool canAddOutput(const MediaAssetReaderTrackOutput& output) const;
    void addOutput(const std::shared_ptr<MediaAssetReaderTrackOutput>& output);
    // False, with the error set and the status failed, when the file cannot be opened or decoded.
    bool startReading();
    MediaAssetReaderStatus status() const { return m_Status; }
    const std::shared_ptr<MediaError>& error() const { return m_Error; }
    void cancelReading();

private:
    friend class MediaAssetReaderTrackOutput;
    struct Decoder;
    explicit MediaAssetReader(std::shared_ptr<MediaAsset> asset);
    SampleBuffer* CopyNext();
    void Fail(const char* description, int code);

    std::shared_ptr<MediaAsset> m_Asset;
    std::shared_ptr<MediaAssetReaderTrackOutput> m_Output;
    MediaAssetReaderStatus m_Status = MediaAssetReaderStatus::kUnknown;
    std::shared_ptr<MediaError> m_Error;
    MediaTime m_RangeStart = kMediaTimeZero;
    MediaTime m_RangeDuration;
    std::unique_ptr<Decoder> m_Decoder;
};

namespace MediaKitScript
{
// While set, every reader creation fails.
void SetAssetReaderCreationFails(bool fails);
// While set, readers refuse every output.
void SetAssetReaderRefusesOutputs(bool refuses);
// Frames every reader has decoded since the process started.
uint64_t DecodedFrameCount();
} // namespace MediaKitScript
