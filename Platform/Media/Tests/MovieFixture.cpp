/*
 * Builds Matroska files with FFmpeg for the media tests. WriteMovieFixture opens one encoder for
 * each track, writes the header, then sends each video frame followed by its stretch of silence
 * through Encode. At the end it flushes the encoders and writes the trailer. The pixels come from
 * MovieFixturePixels, so a test can compute what a decoded frame must hold.
 */
#include "Platform/Media/Tests/MovieFixture.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "Runtime/CoreServices/Tests/ScratchPath.h"

namespace
{
// Owns its codec context but not the stream, which belongs to the format context. Freeing a null
// context is harmless, so an unused audio encoder needs no special case.
struct Encoder
{
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
    ~Encoder() { avcodec_free_context(&context); }
};

// FFmpeg returns negative numbers for errors; zero and above pass.
bool Check(int result, const char* what)
{
    if (result >= 0)
        return true;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof(text));
    std::fprintf(stderr, "movie fixture: %s: %s\n", what, text);
    return false;
}

// Sends the frame (null: flush) and writes every packet that comes out.
bool Encode(AVFormatContext* format, Encoder& encoder, AVFrame* frame)
{
    if (!Check(avcodec_send_frame(encoder.context, frame), "send frame"))
        return false;
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    for (;;)
    {
        const int result = avcodec_receive_packet(encoder.context, packet);
        // Neither code is a failure here: EAGAIN means the encoder wants another frame first, and
        // EOF that a flush has given out its last packet.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (!Check(result, "receive packet"))
        {
            ok = false;
            break;
        }
        // One frame's length, so the container's duration covers the last frame.
        if (packet->duration == 0 && encoder.context->codec_type == AVMEDIA_TYPE_VIDEO)
            packet->duration = 1;
        // The muxer may choose its own time base when the header is written. With a stream in
        // milliseconds, frame 3 at 1/10 second units becomes 300.
        av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;
        if (!Check(av_interleaved_write_frame(format, packet), "write packet"))
        {
            ok = false;
            break;
        }
    }
    av_packet_free(&packet);
    return ok;
}

bool OpenEncoder(AVFormatContext* format, Encoder& encoder, const AVCodec* codec)
{
    // Must be set before the encoder opens, as that is when it decides where its headers go.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        encoder.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!Check(avcodec_open2(encoder.context, codec, nullptr), "open encoder"))
        return false;
    encoder.stream = avformat_new_stream(format, nullptr);
    encoder.stream->time_base = encoder.context->time_base;
    // Copied after opening, so that data the encoder produced on opening reaches the container.
    return Check(avcodec_parameters_from_context(encoder.stream->codecpar, encoder.context), "stream parameters");
}
} // namespace

std::vector<uint8_t> MovieFixturePixels(const MovieFixture& fixture, int frame)
{
    std::vector<uint8_t> pixels(size_t(fixture.width) * fixture.height * 4);
    for (int i = 0; i < fixture.width * fixture.height; ++i)
    {
        // In frame 0, pixel 1 is blue 7, green 43, red 250, alpha 255. Larger sums wrap to a byte.
        pixels[size_t(i) * 4 + 0] = uint8_t(i * 7 + frame * 31);
        pixels[size_t(i) * 4 + 1] = uint8_t(i * 3 + frame * 17 + 40);
        pixels[size_t(i) * 4 + 2] = uint8_t(255 - i * 5 - frame * 11);
        pixels[size_t(i) * 4 + 3] = 255;
    }
    return pixels;
}

std::string MovieFixturePath(const std::string& name)
{
    static int counter = 0;
    // The process number separates test programs running at once, and the counter separates calls
    // within one.
    return ScratchPath("zolva-movie-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-" + name);
}

bool WriteMovieFixture(const std::string& path, const MovieFixture& fixture)
{
    AVFormatContext* format = nullptr;
    if (!Check(avformat_alloc_output_context2(&format, nullptr, "matroska", path.c_str()), "output"))
        return false;
    bool ok = true;
    Encoder video;
    Encoder audio;
    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    video.context = avcodec_alloc_context3(videoCodec);
    video.context->width = fixture.width;
    video.context->height = fixture.height;
    video.context->pix_fmt = AV_PIX_FMT_BGRA;
    // One tick is one frame, so a frame's timestamp is simply its number.
    video.context->time_base = AVRational{1, fixture.framesPerSecond};
    video.context->framerate = AVRational{fixture.framesPerSecond, 1};
    ok = OpenEncoder(format, video, videoCodec);
    const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (ok && fixture.withAudio)
    {
        audio.context = avcodec_alloc_context3(audioCodec);
        audio.context->sample_fmt = AV_SAMPLE_FMT_S16;
        audio.context->sample_rate = 8000;
        av_channel_layout_default(&audio.context->ch_layout, 1);
        audio.context->time_base = AVRational{1, 8000};
        ok = OpenEncoder(format, audio, audioCodec);
    }
    if (ok)
        ok = Check(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), "open file") &&
             Check(avformat_write_header(format, nullptr), "header");

    AVFrame* frame = av_frame_alloc();
    for (int n = 0; ok && n < fixture.frameCount; ++n)
    {
        // The same frame object serves video and audio in turn, so its old buffer and fields are
        // dropped before each use.
        av_frame_unref(frame);
        frame->format = AV_PIX_FMT_BGRA;
        frame->width = fixture.width;
        frame->height = fixture.height;
        ok = Check(av_frame_get_buffer(frame, 0), "frame buffer");
        if (!ok)
            break;
        const std::vector<uint8_t> pixels = MovieFixturePixels(fixture, n);
        // Copied row by row because FFmpeg may pad a row: 4 pixels take 16 bytes, but linesize can
        // be larger.
        for (int row = 0; row < fixture.height; ++row)
            std::memcpy(frame->data[0] + size_t(row) * frame->linesize[0], pixels.data() + size_t(row) * fixture.width * 4,
                        size_t(fixture.width) * 4);
        frame->pts = n;
        ok = Encode(format, video, frame);
        if (ok && fixture.withAudio)
        {
            // At 10 frames a second each video frame comes with 800 samples, and frame 2's sound
            // starts at sample 1600.
            const int samples = 8000 / fixture.framesPerSecond;
            av_frame_unref(frame);
            frame->format = AV_SAMPLE_FMT_S16;
            frame->sample_rate = 8000;
            av_channel_layout_default(&frame->ch_layout, 1);
            frame->nb_samples = samples;
            ok = Check(av_frame_get_buffer(frame, 0), "audio buffer");
            if (ok)
            {
                std::memset(frame->data[0], 0, size_t(samples) * 2);
                frame->pts = int64_t(n) * samples;
                ok = Encode(format, audio, frame);
            }
        }
    }
    av_frame_free(&frame);
    // Encoders may hold packets back, so both are flushed before the trailer closes the file.
    if (ok)
        ok = Encode(format, video, nullptr) && (!fixture.withAudio || Encode(format, audio, nullptr));
    if (ok)
        ok = Check(av_write_trailer(format), "trailer");
    // Freeing the format context does not close the file, so it is closed first.
    if (format->pb)
        avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}
