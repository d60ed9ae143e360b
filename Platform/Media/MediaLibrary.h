#pragma once

#include <cstddef>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

// The media decoder's functions, loaded on first use: most runs never open a movie, and the
// decoder's libraries bring some ninety more (every codec, network and subtitle library) that a
// process would otherwise load and relocate at every start.
struct MediaLibrary
{
    // Container layer.
    int (*formatNetworkInit)();
    int (*formatOpenInput)(AVFormatContext** context, const char* url, const AVInputFormat* format, AVDictionary** options);
    int (*formatFindStreamInfo)(AVFormatContext* context, AVDictionary** options);
    void (*formatCloseInput)(AVFormatContext** context);
    int (*readFrame)(AVFormatContext* context, AVPacket* packet);
    // Codecs.
    const AVCodec* (*codecFindDecoder)(enum AVCodecID id);
    AVCodecContext* (*codecAllocContext)(const AVCodec* codec);
    void (*codecFreeContext)(AVCodecContext** context);
    int (*codecParametersToContext)(AVCodecContext* context, const AVCodecParameters* parameters);
    int (*codecOpen)(AVCodecContext* context, const AVCodec* codec, AVDictionary** options);
    int (*codecSendPacket)(AVCodecContext* context, const AVPacket* packet);
    int (*codecReceiveFrame)(AVCodecContext* context, AVFrame* frame);
    AVPacket* (*packetAlloc)();
    void (*packetFree)(AVPacket** packet);
    void (*packetUnref)(AVPacket* packet);
    // Utilities.
    AVFrame* (*frameAlloc)();
    void (*frameFree)(AVFrame** frame);
    void (*frameUnref)(AVFrame* frame);
    int (*errorText)(int code, char* text, size_t size);
    // Pixel conversion.
    SwsContext* (*scaleGetCachedContext)(SwsContext* context, int sourceWidth, int sourceHeight, enum AVPixelFormat sourceFormat,
                                         int width, int height, enum AVPixelFormat format, int flags, SwsFilter* sourceFilter,
                                         SwsFilter* filter, const double* parameters);
    int (*scale)(SwsContext* context, const uint8_t* const source[], const int sourceStrides[], int sliceY, int sliceHeight,
                 uint8_t* const destination[], const int strides[]);
    void (*scaleFreeContext)(SwsContext* context);

    // The four libraries of these file names with every function, or null after logging why not
    // (device log). Each call loads again; the process keeps what it loads.
    struct Files
    {
        const char* util;
        const char* scale;
        const char* codec;
        const char* format;
    };
    static const MediaLibrary* Load(const Files& files);
    // The file names of the versions this build was made against.
    static Files SystemFiles();
};

// The system's decoder (SystemFiles), loaded once per process (null, logged once, when missing).
const MediaLibrary* GetMediaLibrary();

// The reason given when the decoder's libraries are missing.
extern const char* const kMediaLibraryUnavailable;
