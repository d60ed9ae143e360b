#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/CameraKit/VideoCapture.h"
#include "Platform/CameraKit/VideoDeviceLayer.h"

struct v4l2_buffer;
struct v4l2_format;

// Video devices that answer the kernel's capture calls from memory: the camera of a machine that
// has none (ZOLVA_CAMERA=simulated) and the devices of the tests, which can also make a device
// fail the ways real ones do. Each streaming device fills one buffer a frame period, with the
// frames its source makes (moving colour bars in YUYV by default). Any thread.
class SimulatedVideoDevices final : public VideoDeviceLayer
{
public:
    struct Device
    {
        std::string name;
        // Whether the node captures video; a metadata node of a real camera does not.
        bool capturesVideo = true;
        // Offers in the device's order; each size's rates as discrete intervals.
        std::vector<VideoFormatOffer> offers = {{kVideoFormatYuyv, 640, 480, {{30, 30, {1, 30}, {1, 30}}}},
                                                {kVideoFormatYuyv, 1280, 720, {{10, 10, {1, 10}, {1, 10}}}}};
        // errno for opening the node (EACCES, say), for setting the format (EBUSY: another
        // program streams), for starting the stream.
        int openError = 0;
        int formatError = 0;
        int streamError = 0;
        // The device goes (as when unplugged) after this many frames; -1 never.
        int framesBeforeVanishing = -1;
        // One frame's bytes for the format and frame number; empty for the colour bars.
        std::function<std::vector<uint8_t>(uint32_t pixelFormat, uint32_t width, uint32_t height, uint64_t frame)> source;
    };

    explicit SimulatedVideoDevices(std::vector<Device> devices);
    ~SimulatedVideoDevices() override;

    std::vector<std::string> devicePaths() override;
    int open(const std::string& path) override;
    void close(int descriptor) override;
    int ioctl(int descriptor, unsigned long request, void* argument) override;
    void* map(int descriptor, size_t length, off_t offset) override;
    void unmap(void* address, size_t length) override;
    PollResult poll(int descriptor, int timeoutMilliseconds) override;

    // Descriptors open and buffers mapped now.
    int openCount() const;
    int mappedCount() const;
    // What the last format and stream parameter calls set on a device.
    uint32_t pixelFormatSet(int device) const;
    uint32_t widthSet(int device) const;
    uint32_t heightSet(int device) const;
    // The frame interval set, numerator / denominator seconds.
    std::pair<uint32_t, uint32_t> intervalSet(int device) const;

private:
    struct Buffer
    {
        std::vector<uint8_t> memory;
        bool queued = false;
        bool filled = false;
        uint32_t bytesUsed = 0;
        uint32_t sequence = 0;
    };
    struct State;

    State* stateOf(int descriptor);
    int fill(State& state);
    // Requests of ioctl that change a descriptor's state; 0 or -1 with errno, as ioctl answers.
    int setFormat(State& state, const Device& device, v4l2_format& format);
    int exchangeBuffer(State& state, unsigned long request, v4l2_buffer& buffer);

    std::vector<Device> m_Devices;
    mutable std::mutex m_Mutex;
    std::vector<State*> m_Open;
    int m_NextDescriptor = 100;
    int m_Mapped = 0;
    std::vector<uint32_t> m_PixelFormatSet, m_WidthSet, m_HeightSet, m_NumeratorSet, m_DenominatorSet;
};

// Colour bars a quarter of the width wide (red, green, blue, white) that move one column a frame,
// in YUYV.
std::vector<uint8_t> MakeColourBarsYuyv(uint32_t width, uint32_t height, uint64_t frame);
