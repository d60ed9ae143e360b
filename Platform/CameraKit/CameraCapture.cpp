#include "Platform/CameraKit/CameraCapture.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "Platform/UIKit/PlatformAssert.h"
#include "Platform/UIKit/UIApplication.h"

namespace
{
struct Device
{
    std::string name;
    bool frontFacing;
    bool canCapture;
};

struct Capture
{
    Device device;
    std::vector<int32_t> parameters;
    void* userData = nullptr;
    bool running = false;
    uint64_t width = 0;
    uint64_t height = 0;
    bool flipped = false;
    std::vector<uint8_t> pixels;  // top row first
};

struct PendingFrame
{
    Capture* capture;
    int width;
    int height;
    std::vector<uint8_t> pixels;
    bool flipped;
};

std::vector<Device> s_Devices;
std::vector<std::unique_ptr<Capture>> s_Captures;
std::deque<PendingFrame> s_Pending;
ZolvaCameraCaptureFrameHandler s_FrameHandler = nullptr;

bool IsLive(const Capture* capture)
{
    return std::any_of(s_Captures.begin(), s_Captures.end(), [capture](const auto& live) { return live.get() == capture; });
}

Capture* AsCapture(void* capture)
{
    return static_cast<Capture*>(capture);
}
} // namespace

void ZolvaCameraCaptureEnumerate(void* context, ZolvaCameraCaptureEnumerateCallback callback)
{
    for (const Device& device : s_Devices)
        callback(context, device.name.c_str(), device.frontFacing ? 1 : 0);
}

void* ZolvaCameraCaptureInit(int32_t device, int32_t width, int32_t height, int32_t frameRate, void* userData)
{
    if (device < 0 || size_t(device) >= s_Devices.size() || !s_Devices[size_t(device)].canCapture)
        return nullptr;
    auto capture = std::make_unique<Capture>();
    capture->device = s_Devices[size_t(device)];
    capture->parameters = {device, width, height, frameRate};
    capture->userData = userData;
    s_Captures.push_back(std::move(capture));
    return s_Captures.back().get();
}

void ZolvaCameraCaptureStart(void* capture)
{
    AsCapture(capture)->running = true;
}

void ZolvaCameraCapturePause(void* capture)
{
    AsCapture(capture)->running = false;
}

void ZolvaCameraCaptureStop(void* capture)
{
    std::erase_if(s_Captures, [capture](const auto& live) { return live.get() == capture; });
}

void ZolvaCameraCaptureTextureSize(void* capture, uint32_t* width, uint32_t* height)
{
    *width = uint32_t(AsCapture(capture)->width);
    *height = uint32_t(AsCapture(capture)->height);
}

void ZolvaCameraCaptureReadToMemory(void* capture, void* destination, int32_t width, int32_t height)
{
    const Capture& source = *AsCapture(capture);
    if (uint64_t(width) != source.width || uint64_t(height) != source.height)
        PlatformAssertionFailure(__FILE__, "w == controller->_width && h == controller->_height");
    const size_t rowBytes = size_t(width) * 4;
    auto* rows = static_cast<uint8_t*>(destination);
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(rows + size_t(row) * rowBytes, source.pixels.data() + size_t(height - 1 - row) * rowBytes, rowBytes);
}

int ZolvaCameraCaptureVideoRotationDeg(void* capture)
{
    const bool front = AsCapture(capture)->device.frontFacing;
    switch (UIApplication::shared().statusBarOrientation())
    {
        case 1:
            return 90;
        case 2:
            return 270;
        case 3:
            return front ? 180 : 0;
        case 4:
            return front ? 0 : 180;
        default:
            PlatformAssertionFailure(__FILE__, "false && \"bad orientation returned from ZolvaCurrentOrientation()\"");
    }
}

int ZolvaCameraCaptureIsFlipped(void* capture)
{
    return AsCapture(capture)->flipped ? 1 : 0;
}

void ZolvaCameraCaptureSetFrameHandler(ZolvaCameraCaptureFrameHandler handler)
{
    s_FrameHandler = handler;
}

namespace CameraKitScript
{
void AddDevice(const char* name, bool frontFacing, bool canCapture)
{
    s_Devices.push_back({name, frontFacing, canCapture});
}

void Reset()
{
    s_Devices.clear();
    s_Pending.clear();
}

void PostFrame(void* capture, int width, int height, const std::vector<uint8_t>& pixels, bool flipped)
{
    s_Pending.push_back({AsCapture(capture), width, height, pixels, flipped});
    UIApplication::shared().performOnMainThread([] { RunMainQueue(); });
}

void RunMainQueue()
{
    while (!s_Pending.empty())
    {
        PendingFrame frame = std::move(s_Pending.front());
        s_Pending.pop_front();
        // A capture stopped or paused since the frame was queued drops it.
        if (!IsLive(frame.capture) || !frame.capture->running)
            continue;
        Capture& capture = *frame.capture;
        capture.width = uint64_t(frame.width);
        capture.height = uint64_t(frame.height);
        capture.pixels = std::move(frame.pixels);
        capture.pixels.resize(size_t(frame.width) * size_t(frame.height) * 4);
        capture.flipped = frame.flipped;
        if (s_FrameHandler != nullptr)
            s_FrameHandler(&capture.pixels, capture.userData);
    }
}

bool IsRunning(void* capture)
{
    return IsLive(AsCapture(capture)) && AsCapture(capture)->running;
}

int GetLiveCaptureCount()
{
    return int(s_Captures.size());
}

void* GetLiveCapture(int index)
{
    return index >= 0 && size_t(index) < s_Captures.size() ? s_Captures[size_t(index)].get() : nullptr;
}

std::vector<int32_t> GetInitParameters(void* capture)
{
    return AsCapture(capture)->parameters;
}
} // namespace CameraKitScript
