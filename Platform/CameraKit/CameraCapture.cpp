#include "Platform/CameraKit/CameraCapture.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/CameraKit/CameraCaptureController.h"
#include "Platform/CameraKit/VideoCapture.h"
#include "Platform/CameraKit/VideoDeviceLayer.h"
#include "Platform/UIKit/PlatformAssert.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/VideoBufferKit/VideoBufferKit.h"

namespace
{
struct SystemFrame
{
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> pixels;
};

// What a camera's capture thread hands to the main thread: only the newest frame waits, older
// ones are dropped as late.
struct FrameMailbox
{
    std::mutex mutex;
    std::optional<SystemFrame> frame;
};

// A scripted device's capture runs through the controller; a machine camera's through its stream.
struct Capture
{
    std::shared_ptr<CaptureDevice> device;
    CameraCaptureController controller;
    std::unique_ptr<VideoCaptureStream> stream;
    std::shared_ptr<FrameMailbox> mailbox;
    bool frontFacing = false;
    std::vector<int32_t> parameters;
    void* userData = nullptr;
    uint64_t width = 0;
    uint64_t height = 0;
    bool flipped = false;
    PixelBuffer* image = nullptr; // the last frame, rows top first
    ZolvaCameraCaptureSampler sampler{};
    void* samplerState = nullptr;

    ~Capture()
    {
        if (sampler.destroy)
            sampler.destroy(samplerState);
        VideoBufferRelease(image);
    }

    bool running() const
    {
        if (stream)
            return stream->isStreaming();
        return controller.captureSession() && controller.captureSession()->isRunning();
    }
};

struct PendingFrame
{
    Capture* capture;
    int width;
    int height;
    std::vector<uint8_t> pixels;
    bool flipped;
};

std::vector<std::shared_ptr<CaptureDevice>> s_Devices;
std::vector<std::unique_ptr<Capture>> s_Captures;
std::deque<PendingFrame> s_Pending;
ZolvaCameraCaptureFrameHandler s_FrameHandler = nullptr;
ZolvaCameraCaptureSampler s_Sampler{};

bool IsLive(const Capture* capture)
{
    return std::any_of(s_Captures.begin(), s_Captures.end(), [capture](const auto& live) { return live.get() == capture; });
}

Capture* AsCapture(void* capture)
{
    return static_cast<Capture*>(capture);
}

// The frame becomes the capture's image and texture and goes to the frame handler, as the
// camera's sample-buffer delegate does on the main queue.
void DeliverFrame(Capture& capture, int width, int height, const std::vector<uint8_t>& pixels, bool flipped)
{
    capture.width = uint64_t(width);
    capture.height = uint64_t(height);
    capture.flipped = flipped;
    VideoBufferRelease(capture.image);
    capture.image = nullptr;
    PixelBufferAttributes attributes;
    attributes.width = width;
    attributes.height = height;
    attributes.openGLESCompatible = true;
    if (PixelBufferCreate(attributes, &capture.image) == kVideoBufferSuccess)
    {
        const size_t size = size_t(width) * size_t(height) * 4;
        std::memcpy(capture.image->pixels, pixels.data(), std::min(size, pixels.size()));
    }
    uint64_t texture = 0;
    if (capture.sampler.sample)
    {
        SampleBuffer* sample = SampleBufferCreateForImageBuffer(capture.image);
        int sampledWidth = 0;
        int sampledHeight = 0;
        texture = capture.sampler.sample(capture.samplerState, sample, &sampledWidth, &sampledHeight);
        VideoBufferRelease(sample);
    }
    if (s_FrameHandler != nullptr)
        s_FrameHandler(reinterpret_cast<void*>(uintptr_t(texture)), capture.userData);
}

// A machine camera's capture; null (logged) when it cannot be set up for the request.
std::unique_ptr<Capture> InitSystemCapture(int32_t device, int32_t width, float frameRate)
{
    if (CameraAccessRefused())
        return nullptr;
    VideoDeviceLayer& layer = CurrentVideoDeviceLayer();
    std::vector<VideoCaptureDeviceInfo> devices = ListVideoCaptureDevices(layer);
    if (device < 0 || size_t(device) >= devices.size())
        return nullptr;
    auto capture = std::make_unique<Capture>();
    capture->stream = std::make_unique<VideoCaptureStream>(layer, std::move(devices[size_t(device)]));
    if (!capture->stream->configure(width, frameRate))
        return nullptr;
    capture->mailbox = std::make_shared<FrameMailbox>();
    return capture;
}
} // namespace

void ZolvaCameraCaptureEnumerate(void* context, ZolvaCameraCaptureEnumerateCallback callback)
{
    // Scripted devices stand in for the machine's cameras.
    if (!s_Devices.empty())
    {
        for (const auto& device : s_Devices)
            callback(context, device->localizedName().c_str(), device->frontFacing() ? 1 : 0);
        return;
    }
    // Nothing tells which way a machine camera faces: it is listed as not facing the user.
    for (const VideoCaptureDeviceInfo& device : ListVideoCaptureDevices(CurrentVideoDeviceLayer()))
        callback(context, device.name.c_str(), 0);
}

void* ZolvaCameraCaptureInit(int32_t device, int32_t width, int32_t height, int32_t frameRate, void* userData)
{
    std::unique_ptr<Capture> capture;
    if (s_Devices.empty())
    {
        capture = InitSystemCapture(device, width, float(frameRate));
        if (!capture)
            return nullptr;
    }
    else
    {
        if (device < 0 || size_t(device) >= s_Devices.size())
            return nullptr;
        capture = std::make_unique<Capture>();
        capture->device = s_Devices[size_t(device)];
        capture->frontFacing = capture->device->frontFacing();
        if (!capture->controller.initCapture(capture->device, width, height, float(frameRate)))
            return nullptr;
    }
    capture->parameters = {device, width, height, frameRate};
    capture->userData = userData;
    capture->sampler = s_Sampler;
    if (capture->sampler.create)
        capture->samplerState = capture->sampler.create();
    s_Captures.push_back(std::move(capture));
    return s_Captures.back().get();
}

void ZolvaCameraCaptureStart(void* capture)
{
    Capture& live = *AsCapture(capture);
    if (!live.stream)
    {
        live.controller.start();
        return;
    }
    // The capture thread hands frames over; the main queue delivers them.
    live.stream->start([mailbox = live.mailbox](uint32_t width, uint32_t height, std::vector<uint8_t>&& pixels) {
        bool post;
        {
            std::lock_guard<std::mutex> lock(mailbox->mutex);
            post = !mailbox->frame.has_value();
            mailbox->frame = SystemFrame{width, height, std::move(pixels)};
        }
        if (post)
            UIApplication::shared().performOnMainThread([] { CameraKitScript::RunMainQueue(); });
    });
}

void ZolvaCameraCapturePause(void* capture)
{
    Capture& live = *AsCapture(capture);
    if (live.stream)
        live.stream->pause();
    else
        live.controller.pause();
}

void ZolvaCameraCaptureStop(void* capture)
{
    Capture& live = *AsCapture(capture);
    if (live.stream)
        live.stream->pause();
    else
        live.controller.stop();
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
    if (source.image == nullptr)
        return;
    const size_t rowBytes = size_t(width) * 4;
    auto* rows = static_cast<uint8_t*>(destination);
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(rows + size_t(row) * rowBytes, source.image->pixels + size_t(height - 1 - row) * rowBytes, rowBytes);
}

int ZolvaCameraCaptureVideoRotationDeg(void* capture)
{
    const bool front = AsCapture(capture)->frontFacing;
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

void ZolvaCameraCaptureSetSampler(const ZolvaCameraCaptureSampler* sampler)
{
    s_Sampler = sampler ? *sampler : ZolvaCameraCaptureSampler{};
}

namespace CameraKitScript
{
void AddDevice(const char* name, bool frontFacing, bool canCapture)
{
    CaptureDeviceSetup setup;
    setup.inputFails = !canCapture;
    AddDevice(name, frontFacing, setup);
}

void AddDevice(const char* name, bool frontFacing, const CaptureDeviceSetup& setup)
{
    s_Devices.push_back(std::make_shared<CaptureDevice>(name, frontFacing, setup));
}

std::shared_ptr<CaptureDevice> GetDevice(int index)
{
    return index >= 0 && size_t(index) < s_Devices.size() ? s_Devices[size_t(index)] : nullptr;
}

void Reset()
{
    s_Devices.clear();
    s_Pending.clear();
    SetAuthorizationStatus(1, 3);
    SetAuthorizationStatus(2, 3);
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
        if (!IsLive(frame.capture) || !frame.capture->running())
            continue;
        DeliverFrame(*frame.capture, frame.width, frame.height, frame.pixels, frame.flipped);
    }
    for (size_t i = 0; i < s_Captures.size(); ++i)
    {
        Capture& capture = *s_Captures[i];
        if (!capture.mailbox)
            continue;
        std::optional<SystemFrame> frame;
        {
            std::lock_guard<std::mutex> lock(capture.mailbox->mutex);
            frame.swap(capture.mailbox->frame);
        }
        // The frame handler may stop captures: the list is walked by index.
        if (frame && capture.running())
            DeliverFrame(capture, int(frame->width), int(frame->height), frame->pixels, false);
    }
}

bool IsRunning(void* capture)
{
    return IsLive(AsCapture(capture)) && AsCapture(capture)->running();
}

const CameraCaptureController* GetController(void* capture)
{
    return IsLive(AsCapture(capture)) ? &AsCapture(capture)->controller : nullptr;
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
