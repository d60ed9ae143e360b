/*
 * Decodes one video track of a local file into BGRA sample buffers, one for each request. A reader
 * is created for an asset, given a single output and started; the output's copyNextSampleBuffer
 * then calls back into CopyNext, which reads packets until a frame inside the time range comes
 * out. The status leaves unknown once and ends as completed, failed or cancelled, so a reader
 * cannot be started again. The decoder exists only while reading. The scripted switches and the
 * frame count are shared by all readers.
 */
#include "Platform/Media/MediaAssetReader.h"

#include "Platform/Media/MediaLibrary.h"

namespace
{
bool s_CreationFails = false;
bool s_RefusesOutputs = false;
uint64_t s_DecodedFrames = 0;
} // namespace

// Owns every library object used for reading, so dropping it on any path frees them all.
struct MediaAssetReader::Decoder
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    // Set once the file has ended and the decoder is only giving up the frames it still holds.
    bool draining = false;
    const MediaLibrary& library;

    explicit Decoder(const MediaLibrary& loaded) : library(loaded) {}
    // Also runs for a half-built decoder when startReading gives up: FFmpeg's free functions
    // accept the members that are still null.
    ~Decoder()
    {
        library.scaleFreeContext(scaler);
        library.frameFree(&frame);
        library.packetFree(&packet);
        library.codecFreeContext(&codec);
        library.formatCloseInput(&format);
    }
};

MediaTime SampleBufferGetPresentationTimeStamp(const SampleBuffer* sample)
{
    // A null sample or one of another kind fails the cast and gets a default time.
    const auto* timed = dynamic_cast<const MediaSampleBuffer*>(sample);
    return timed ? timed->presentationTime : MediaTime{};
}

std::shared_ptr<MediaAssetReaderTrackOutput> MediaAssetReaderTrackOutput::Create(const MediaAssetTrack& track, uint32_t pixelFormat)
{
    // CopyNext converts to BGRA alone, so other formats are refused here.
    if (track.mediaType != MediaType::kVideo || pixelFormat != kVideoBufferPixelFormat32BGRA)
        return nullptr;
    return std::shared_ptr<MediaAssetReaderTrackOutput>(new MediaAssetReaderTrackOutput(track));
}

SampleBuffer* MediaAssetReaderTrackOutput::copyNextSampleBuffer()
{
    // There is no reader before the output is added or after the reader is destroyed.
    return m_Reader ? m_Reader->CopyNext() : nullptr;
}

MediaAssetReader::MediaAssetReader(std::shared_ptr<MediaAsset> asset) : m_Asset(std::move(asset)) {}

MediaAssetReader::~MediaAssetReader()
{
    // The output may outlive the reader, and its plain back pointer would then dangle.
    if (m_Output)
        m_Output->m_Reader = nullptr;
}

std::unique_ptr<MediaAssetReader> MediaAssetReader::Create(std::shared_ptr<MediaAsset> asset, std::shared_ptr<MediaError>* error)
{
    const char* reason = nullptr;
    // The null test has to come first, because the next one dereferences the asset.
    if (!asset)
        reason = "There is no asset to read.";
    else if (!asset->isFileURL())
        reason = "Only local files can be read.";
    else if (s_CreationFails)
        reason = "The reader could not be made.";
    if (reason)
    {
        if (error)
            *error = std::make_shared<MediaError>(MediaError{"Cannot Open", reason});
        return nullptr;
    }
    return std::unique_ptr<MediaAssetReader>(new MediaAssetReader(std::move(asset)));
}

void MediaAssetReader::setTimeRange(MediaTime start, MediaTime duration)
{
    // CopyNext looks at the range for every frame, so a change takes effect from the next one.
    m_RangeStart = start;
    m_RangeDuration = duration;
}

bool MediaAssetReader::canAddOutput(const MediaAssetReaderTrackOutput& output) const
{
    // Allows one output per reader and one reader per output, and only before reading starts or is
    // cancelled.
    return !s_RefusesOutputs && m_Status == MediaAssetReaderStatus::kUnknown && !m_Output && output.m_Reader == nullptr;
}

void MediaAssetReader::addOutput(const std::shared_ptr<MediaAssetReaderTrackOutput>& output)
{
    if (!output || !canAddOutput(*output))
        return;
    // The reader shares ownership of the output, while the output holds only a plain pointer back,
    // so they do not keep each other alive.
    m_Output = output;
    output->m_Reader = this;
}

void MediaAssetReader::Fail(const char* description, int code)
{
    m_Status = MediaAssetReaderStatus::kFailed;
    m_Error = std::make_shared<MediaError>(MediaError{description, MediaDecoderErrorText(code)});
    // In CopyNext this destroys the decoder that d refers to, so the caller must return without
    // touching d again.
    m_Decoder.reset();
}

bool MediaAssetReader::startReading()
{
    if (m_Status != MediaAssetReaderStatus::kUnknown)
        return false;
    if (!m_Output)
    {
        m_Status = MediaAssetReaderStatus::kFailed;
        m_Error = std::make_shared<MediaError>(MediaError{"Cannot Decode", "The reader has no output."});
        return false;
    }
    const MediaLibrary* library = GetMediaLibrary();
    if (library == nullptr)
    {
        m_Status = MediaAssetReaderStatus::kFailed;
        m_Error = std::make_shared<MediaError>(MediaError{"Cannot Open", kMediaLibraryUnavailable});
        return false;
    }
    // Stays local until everything has opened, so each early return below frees what was built so
    // far.
    auto decoder = std::make_unique<Decoder>(*library);
    int result = library->formatOpenInput(&decoder->format, m_Asset->filePath().c_str(), nullptr, nullptr);
    if (result < 0)
    {
        Fail("Cannot Open", result);
        return false;
    }
    result = library->formatFindStreamInfo(decoder->format, nullptr);
    // Reverses the numbering of the probe: track 1 is stream 0.
    decoder->stream = m_Output->track().trackID - 1;
    if (result < 0 || decoder->stream < 0 || unsigned(decoder->stream) >= decoder->format->nb_streams)
    {
        // The library's own error is preferred; a track number outside the file's streams gets the
        // stream-not-found code.
        Fail("Cannot Decode", result < 0 ? result : AVERROR_STREAM_NOT_FOUND);
        return false;
    }
    const AVCodecParameters* parameters = decoder->format->streams[decoder->stream]->codecpar;
    const AVCodec* codec = library->codecFindDecoder(parameters->codec_id);
    decoder->codec = codec ? library->codecAllocContext(codec) : nullptr;
    // Without a decoder or a context for it, the null codec turns into the decoder-not-found
    // error.
    result = decoder->codec ? library->codecParametersToContext(decoder->codec, parameters) : AVERROR_DECODER_NOT_FOUND;
    if (result >= 0)
        result = library->codecOpen(decoder->codec, codec, nullptr);
    if (result < 0)
    {
        Fail("Cannot Decode", result);
        return false;
    }
    decoder->packet = library->packetAlloc();
    decoder->frame = library->frameAlloc();
    m_Decoder = std::move(decoder);
    m_Status = MediaAssetReaderStatus::kReading;
    return true;
}

void MediaAssetReader::cancelReading()
{
    // A completed or failed reader keeps its status, and with it its error.
    if (m_Status == MediaAssetReaderStatus::kReading || m_Status == MediaAssetReaderStatus::kUnknown)
        m_Status = MediaAssetReaderStatus::kCancelled;
    m_Decoder.reset();
}

SampleBuffer* MediaAssetReader::CopyNext()
{
    if (m_Status != MediaAssetReaderStatus::kReading)
        return nullptr;
    Decoder& d = *m_Decoder;
    const MediaLibrary& av = d.library;
    const AVRational timeBase = d.format->streams[d.stream]->time_base;
    for (;;)
    {
        // Frames are asked for before packets are fed, because one packet may yield several frames
        // or none. EAGAIN means the decoder needs more input, and the end of file that it is fully
        // drained.
        int result = av.codecReceiveFrame(d.codec, d.frame);
        if (result == AVERROR_EOF)
        {
            m_Status = MediaAssetReaderStatus::kCompleted;
            m_Decoder.reset();
            return nullptr;
        }
        if (result == AVERROR(EAGAIN))
        {
            result = av.readFrame(d.format, d.packet);
            if (result == AVERROR_EOF)
            {
                // Flush the frames the decoder still holds.
                d.draining = true;
                result = av.codecSendPacket(d.codec, nullptr);
            }
            else if (result >= 0)
            {
                // Packets of other streams are dropped; result is still not negative, so the loop
                // reads on.
                if (d.packet->stream_index == d.stream)
                    result = av.codecSendPacket(d.codec, d.packet);
                // Releases the packet whether or not it was sent, so that it can be reused for the
                // next read.
                av.packetUnref(d.packet);
            }
            // While draining, a further flush request may answer end of file, which is no failure.
            if (result < 0 && !(d.draining && result == AVERROR_EOF))
            {
                Fail("Cannot Decode", result);
                return nullptr;
            }
            continue;
        }
        if (result < 0)
        {
            Fail("Cannot Decode", result);
            return nullptr;
        }

        // Counted before the range check, so frames skipped ahead of the start count as well.
        ++s_DecodedFrames;
        const int64_t pts = d.frame->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : d.frame->best_effort_timestamp;
        // A timestamp of 300 in a time base of 1/600 becomes 300/600, half a second.
        const MediaTime time = MediaTimeMake(pts * timeBase.num, timeBase.den);
        // There is no seek: frames ahead of the start are decoded and thrown away, as later frames
        // may be built from them.
        if (MediaTimeCompare(time, m_RangeStart) < 0)
        {
            av.frameUnref(d.frame);
            continue;
        }
        // The end is exclusive: with start 1 s and duration 2 s, a frame at 3 s completes the
        // reading. Without a valid duration it runs to the end of the file.
        if ((m_RangeDuration.flags & kMediaTimeFlagValid) &&
            MediaTimeGetSeconds(time) >= MediaTimeGetSeconds(m_RangeStart) + MediaTimeGetSeconds(m_RangeDuration))
        {
            // Must come before the reset, which destroys the frame.
            av.frameUnref(d.frame);
            m_Status = MediaAssetReaderStatus::kCompleted;
            m_Decoder.reset();
            return nullptr;
        }

        PixelBufferAttributes attributes;
        attributes.width = d.frame->width;
        attributes.height = d.frame->height;
        PixelBuffer* image = nullptr;
        if (PixelBufferCreate(attributes, &image) != kVideoBufferSuccess)
        {
            av.frameUnref(d.frame);
            Fail("Cannot Decode", AVERROR(ENOMEM));
            return nullptr;
        }
        // Point sampling at the same size: a BGRA source is copied exactly.
        d.scaler = av.scaleGetCachedContext(d.scaler, d.frame->width, d.frame->height, AVPixelFormat(d.frame->format), d.frame->width,
                                            d.frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        // BGRA is a packed format, so only the first plane is used.
        uint8_t* planes[4] = {image->pixels, nullptr, nullptr, nullptr};
        int strides[4] = {image->BytesPerRow(), 0, 0, 0};
        // The library answers the number of rows written, so 0 counts as a failure too.
        const bool converted = d.scaler && av.scale(d.scaler, d.frame->data, d.frame->linesize, 0, d.frame->height, planes, strides) > 0;
        // The conversion reads the frame's data, so the frame can be released only now.
        av.frameUnref(d.frame);
        if (!converted)
        {
            // No sample owns the image yet, so it has to be released here.
            VideoBufferRelease(image);
            Fail("Cannot Decode", AVERROR(EINVAL));
            return nullptr;
        }
        auto* sample = new MediaSampleBuffer();
        // The sample takes over the image, and the reader keeps no pointer to either.
        sample->imageBuffer = image;
        sample->presentationTime = time;
        return sample;
    }
}

namespace MediaKitScript
{
void SetAssetReaderCreationFails(bool fails)
{
    // Affects later Create calls; readers that already exist carry on.
    s_CreationFails = fails;
}

void SetAssetReaderRefusesOutputs(bool refuses)
{
    s_RefusesOutputs = refuses;
}

uint64_t DecodedFrameCount()
{
    // Nothing sets the count back, so a caller compares the values from before and after.
    return s_DecodedFrames;
}
} // namespace MediaKitScript
