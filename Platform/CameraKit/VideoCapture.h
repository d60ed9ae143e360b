#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/CameraKit/CaptureSession.h"

class VideoDeviceLayer;

// The machine's cameras over the kernel's Video4Linux capture interface: the capture nodes,
// the formats they offer, the one chosen for a request and memory-mapped streaming on a capture
// thread that hands each frame over in BGRA.

// The pixel formats the kit converts (the kernel's four-character codes).
constexpr uint32_t kVideoFormatYuyv = 0x56595559; // "YUYV"
constexpr uint32_t kVideoFormatMjpeg = 0x47504A4D; // "MJPG"

struct VideoCaptureDeviceInfo
{
    std::string path;
    // The driver's card name.
    std::string name;
};

// The nodes that capture video by streaming, in index order; nodes that cannot be opened or
// asked are left out.
std::vector<VideoCaptureDeviceInfo> ListVideoCaptureDevices(VideoDeviceLayer& layer);

// One size of one pixel format, with the frame rates it offers (a discrete rate is a range of one).
struct VideoFormatOffer
{
    uint32_t pixelFormat = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<CaptureFrameRateRange> rates;
};

struct VideoFormatChoice
{
    uint32_t pixelFormat = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    // The frame interval to ask for; none (0 / 0) keeps the device's own rate.
    uint32_t intervalNumerator = 0;
    uint32_t intervalDenominator = 0;
};

// The size by the capture presets (the closest preset width whose size is offered; on equal
// distance the smaller), else the largest size offered, reported as "Cannot pick capture
// preset"; of that size the format whose rates come closest to the rate (on equal distance YUYV,
// then the device's order), with the interval nearest the rate; a rate of 0 or less asks for
// the fastest. Offers in formats the kit cannot
// convert are ignored; none left answers nothing.
std::optional<VideoFormatChoice> ChooseVideoFormat(const std::vector<VideoFormatOffer>& offers, int width, float rate);

// One open device, configured for a request, streaming on its capture thread while started.
// Failures are logged with the device's name and path and answered false. Main thread only;
// the sink runs on the capture thread.
class VideoCaptureStream
{
public:
    // Width, height, BGRA pixels top row first.
    using FrameSink = std::function<void(uint32_t width, uint32_t height, std::vector<uint8_t>&& pixels)>;

    VideoCaptureStream(VideoDeviceLayer& layer, VideoCaptureDeviceInfo device);
    ~VideoCaptureStream();
    VideoCaptureStream(const VideoCaptureStream&) = delete;
    VideoCaptureStream& operator=(const VideoCaptureStream&) = delete;

    // Opens the device and sets the format chosen for the request. False for a device that cannot
    // be opened, offers no format the kit converts, or refuses the format (busy).
    bool configure(int width, float rate);
    // Maps the buffers and starts the capture thread; false when the device refuses.
    bool start(FrameSink sink);
    // Stops the thread and the stream and unmaps the buffers; the configuration stays.
    void pause();
    // Started and still capturing: false once the device failed or went.
    bool isStreaming() const { return m_Thread.joinable() && !m_Ended; }
    const VideoFormatChoice& format() const { return m_Format; }

private:
    struct MappedBuffer
    {
        void* address = nullptr;
        size_t length = 0;
    };

    bool call(unsigned long request, void* argument, const char* what);
    void releaseBuffers();
    void run();
    bool convert(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels) const;

    VideoDeviceLayer& m_Layer;
    VideoCaptureDeviceInfo m_Device;
    int m_Descriptor = -1;
    VideoFormatChoice m_Format;
    uint32_t m_Stride = 0;
    std::vector<MappedBuffer> m_Buffers;
    FrameSink m_Sink;
    std::thread m_Thread;
    std::atomic<bool> m_Stopping{false};
    std::atomic<bool> m_Ended{false};
};
