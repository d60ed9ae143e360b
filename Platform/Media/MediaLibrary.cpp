/*
 * Loads FFmpeg's four libraries at run time and fills a MediaLibrary table with their functions.
 * GetMediaLibrary calls Load once with the names from SystemFiles; Load opens each library in turn
 * and hands it to its Bind function, which writes into one shared table. The first library that
 * cannot be opened or lacks a function ends the load with null, so a caller gets either the
 * complete table or nothing.
 */
#include "Platform/Media/MediaLibrary.h"

#include <dlfcn.h>

#include "Platform/Foundation/DeviceLog.h"
#include "Platform/Foundation/LibraryFunction.h"

const char* const kMediaLibraryUnavailable = "The media decoder is unavailable.";

namespace
{
bool BindUtilities(void* library, MediaLibrary& loaded)
{
    // The && chain stops at the first function that cannot be bound and leaves the later pointers
    // null; Load then drops the whole table.
    return BindLibraryFunction(library, "av_frame_alloc", loaded.frameAlloc) &&
           BindLibraryFunction(library, "av_frame_free", loaded.frameFree) &&
           BindLibraryFunction(library, "av_frame_unref", loaded.frameUnref) &&
           BindLibraryFunction(library, "av_strerror", loaded.errorText);
}

bool BindScaler(void* library, MediaLibrary& loaded)
{
    return BindLibraryFunction(library, "sws_getCachedContext", loaded.scaleGetCachedContext) &&
           BindLibraryFunction(library, "sws_scale", loaded.scale) &&
           BindLibraryFunction(library, "sws_freeContext", loaded.scaleFreeContext);
}

bool BindCodecs(void* library, MediaLibrary& loaded)
{
    return BindLibraryFunction(library, "avcodec_find_decoder", loaded.codecFindDecoder) &&
           BindLibraryFunction(library, "avcodec_alloc_context3", loaded.codecAllocContext) &&
           BindLibraryFunction(library, "avcodec_free_context", loaded.codecFreeContext) &&
           BindLibraryFunction(library, "avcodec_parameters_to_context", loaded.codecParametersToContext) &&
           BindLibraryFunction(library, "avcodec_open2", loaded.codecOpen) &&
           BindLibraryFunction(library, "avcodec_send_packet", loaded.codecSendPacket) &&
           BindLibraryFunction(library, "avcodec_receive_frame", loaded.codecReceiveFrame) &&
           BindLibraryFunction(library, "av_packet_alloc", loaded.packetAlloc) &&
           BindLibraryFunction(library, "av_packet_free", loaded.packetFree) &&
           BindLibraryFunction(library, "av_packet_unref", loaded.packetUnref);
}

bool BindContainers(void* library, MediaLibrary& loaded)
{
    return BindLibraryFunction(library, "avformat_network_init", loaded.formatNetworkInit) &&
           BindLibraryFunction(library, "avformat_open_input", loaded.formatOpenInput) &&
           BindLibraryFunction(library, "avformat_find_stream_info", loaded.formatFindStreamInfo) &&
           BindLibraryFunction(library, "avformat_close_input", loaded.formatCloseInput) &&
           BindLibraryFunction(library, "av_read_frame", loaded.readFrame);
}

void* Open(const char* fileName)
{
    // RTLD_NOW makes a library with unresolved symbols fail here, where it can be logged, and not
    // at some later call. RTLD_LOCAL keeps its symbols from being used to resolve libraries loaded
    // afterwards.
    void* library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        DeviceLog("%s %s", kMediaLibraryUnavailable, dlerror());
    return library;
}

// Two macros are needed because # does not expand its argument: the outer one expands the version
// to its number first. A major version of 60 with the name avutil gives "libavutil.so.60", a
// single literal that lasts as long as the process, so Files can hold bare pointers.
#define ZOLVA_MEDIA_STRINGIFY(x) #x
#define ZOLVA_MEDIA_SONAME(name, major) "lib" name ".so." ZOLVA_MEDIA_STRINGIFY(major)
} // namespace

const MediaLibrary* MediaLibrary::Load(const Files& files)
{
    struct Part
    {
        const char* fileName;
        bool (*bind)(void*, MediaLibrary&);
    };
    const Part parts[] = {
        {files.util, BindUtilities}, {files.scale, BindScaler}, {files.codec, BindCodecs}, {files.format, BindContainers}};
    MediaLibrary loaded = {};
    for (const Part& part : parts)
    {
        void* library = Open(part.fileName);
        if (library == nullptr)
            return nullptr;
        if (!part.bind(library, loaded))
        {
            DeviceLog("%s %s lacks a function it needs", kMediaLibraryUnavailable, part.fileName);
            return nullptr;
        }
    }
    return new MediaLibrary(loaded);
}

MediaLibrary::Files MediaLibrary::SystemFiles()
{
    return {ZOLVA_MEDIA_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), ZOLVA_MEDIA_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
            ZOLVA_MEDIA_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), ZOLVA_MEDIA_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR)};
}

const MediaLibrary* GetMediaLibrary()
{
    // A null result is kept too, so a failed load is not tried again in this process.
    static const MediaLibrary* const s_Library = MediaLibrary::Load(MediaLibrary::SystemFiles());
    return s_Library;
}
