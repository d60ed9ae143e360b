/*
 * Carries a screenshot from request to PNG file. The request waits in s_Request until a capture
 * call reads the pixels into a WriteJob, which the writer thread then owns, flips, strips of alpha
 * and encodes. Joining the writer is the only synchronisation between the threads, so
 * StopScreenshotWriter comes before a new capture touches s_LastStored or s_Writer.
 */
#include "Runtime/Player/iOS/Screenshot.h"

#include <GLES3/gl3.h>
#include <cstdio>
#include <memory>
#include <png.h>
#include <thread>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"

namespace
{
struct ScreenshotRequest
{
    std::string path;
    int superSize = 0;
    bool pending = false;
};

struct WriteJob
{
    std::string path;
    int width;
    int height;
    std::vector<uint8_t> rgba; // GL rows: bottom-up
};

ScreenshotRequest s_Request;
constinit HookTable<ScreenshotRenderHooks> s_RenderHooks;
// Must be joined before the process ends, since destroying a joinable std::thread terminates the
// program.
std::thread s_Writer;
// Whether the last requested screenshot reached its file; written by the writer thread and read
// after joining it.
bool s_LastStored = false;

bool ReadFramePixels(int x, int y, int width, int height, uint8_t* rgba)
{
    // Drains errors left by earlier GL calls, so that the check at the end reports on this read
    // alone.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    // Rows are packed without padding, matching the width * 4 stride that WriteScreenshot uses.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return glGetError() == GL_NO_ERROR;
}

void WriteScreenshot(std::unique_ptr<WriteJob> job)
{
    // The cast comes first so that the product is computed in size_t and not in int.
    std::vector<uint8_t> rgb(static_cast<size_t>(job->width) * job->height * 3);
    // With height 3, file row 0 comes from source row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < job->height; ++y)
    {
        // Read-back rows start at the bottom; the file's start at the top.
        const uint8_t* src = job->rgba.data() + static_cast<size_t>(job->height - 1 - y) * job->width * 4;
        uint8_t* dst = rgb.data() + static_cast<size_t>(y) * job->width * 3;
        for (int x = 0; x < job->width; ++x)
        {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    s_LastStored = WritePNG(job->path, job->width, job->height, rgb);
    if (!s_LastStored)
        ErrorString("Failed to store screen shot");
}
}

void RequestScreenshot(const std::string& path, int superSize)
{
    // One request is held at a time: a second one before the capture replaces the first.
    s_Request.path = path;
    s_Request.superSize = superSize;
    s_Request.pending = true;
}

bool IsScreenshotPending()
{
    return s_Request.pending;
}

void SetScreenshotRenderHooks(const ScreenshotRenderHooks& hooks)
{
    s_RenderHooks.Set(hooks);
}

void CaptureScreenshotIfRequested(int x, int y, int width, int height)
{
    if (!s_Request.pending)
        return;
    if (s_RenderHooks.IsSet(&ScreenshotRenderHooks::getWindowRect))
    {
        float window[4];
        s_RenderHooks.Get().getWindowRect(window);
        x = static_cast<int>(window[0]);
        y = static_cast<int>(window[1]);
        width = static_cast<int>(window[2]);
        height = static_cast<int>(window[3]);
    }
    // Assigning to a std::thread that is still joinable terminates the program, and the old writer
    // may still be setting s_LastStored, so it is joined before both are reused.
    StopScreenshotWriter();
    s_LastStored = false;
    // Factor 2 on a 640 × 480 rectangle makes a 1280 × 960 image of 4,915,200 RGBA bytes. A super
    // size below 2, or no hook, gives factor 1.
    const int factor = s_RenderHooks.IsSet(&ScreenshotRenderHooks::captureSuperSize) && s_Request.superSize >= 2 ? s_Request.superSize : 1;
    auto job = std::make_unique<WriteJob>();
    job->path = s_Request.path;
    job->width = width * factor;
    job->height = height * factor;
    // An empty rectangle skips the allocation and the read, and ends in the same error as a failed
    // read.
    bool captured = width > 0 && height > 0;
    if (captured)
    {
        job->rgba.resize(static_cast<size_t>(job->width) * job->height * 4);
        if (factor >= 2)
            captured = s_RenderHooks.Get().captureSuperSize(factor, x, y, width, height, job->rgba.data());
        else
            captured = ReadFramePixels(x, y, width, height, job->rgba.data());
    }
    // The job moves into the thread along with its pixels, so the main thread can go on rendering
    // while the file is written.
    if (captured)
        s_Writer = std::thread(WriteScreenshot, std::move(job));
    else
        ErrorString("Failed to capture screen shot");
    // Cleared after a failure too, so a failed capture is not retried on the next frame.
    s_Request = ScreenshotRequest();
}

bool StopScreenshotWriter()
{
    // A joined thread is no longer joinable, so repeated calls return the same answer without
    // waiting.
    if (s_Writer.joinable())
        s_Writer.join();
    return s_LastStored;
}

bool WritePNG(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp. A failure in any write call below
    // therefore lands in this block, which frees the structs and removes the partial file.
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        remove(path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the buffered bytes, so a full disk may show up only here.
    return fclose(file) == 0;
}

bool ReadPNG(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Makes libpng convert whatever the file holds to RGBA. It must be set before PNG_IMAGE_SIZE,
    // which computes the buffer size from the format.
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    // Set on success only; a failed read leaves width and height alone, though rgba may already
    // have been resized.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}
