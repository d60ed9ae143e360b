#include "Platform/CameraKit/CameraCapture.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "Platform/CameraKit/CameraCaptureController.h"
#include "Platform/UIKit/PlatformAssert.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/VideoBufferKit/VideoBufferKit.h"

namespace
{
struct Capture
{
    std::shared_ptr<CaptureDevice> device;
    CameraCaptureController controller;
    std::vector<int32_t> parameters;
    void* userData = nullptr;
    uint64_t width = 0;
    uint64_t height = 0;
    bool flipped = false;
    PixelBuffer* image = nullptr;  // the last frame, rows top first
    ZolvaCameraCaptureSampler sampler{};
    void* samplerState = nullptr;

    ~Capture()
    {
        if (sampler.destroy)
            sampler.destroy(samplerState);
        VideoBufferRelease(image);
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
} // namespace

void ZolvaCameraCaptureEnumerate(void* context, ZolvaCameraCaptureEnumerateCallback callback)
{
    for (const auto& device : s_Devices)
        callback(context, device->localizedName().c_str(), device->frontFacing() ? 1 : 0);
}

void* ZolvaCameraCaptureInit(int32_t device, int32_t width, int32_t height, int32_t frameRate, void* userData)
{
    if (device < 0 || size_t(device) >= s_Devices.size())
        return nullptr;
    auto capture = std::make_unique<Capture>();
    capture->device = s_Devices[size_t(device)];
    if (!capture->controller.initCapture(capture->device, width, height, float(frameRate)))
        return nullptr;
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
    AsCapture(capture)->controller.start();
}

void ZolvaCameraCapturePause(void* capture)
{
    AsCapture(capture)->controller.pause();
}

void ZolvaCameraCaptureStop(void* capture)
{
    AsCapture(capture)->controller.stop();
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
    const bool front = AsCapture(capture)->device->frontFacing();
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
        if (!IsLive(frame.capture) || !frame.capture->controller.captureSession() ||
            !frame.capture->controller.captureSession()->isRunning())
            continue;
        Capture& capture = *frame.capture;
        capture.width = uint64_t(frame.width);
        capture.height = uint64_t(frame.height);
        capture.flipped = frame.flipped;
        VideoBufferRelease(capture.image);
        capture.image = nullptr;
        PixelBufferAttributes attributes;
        attributes.width = frame.width;
        attributes.height = frame.height;
        attributes.openGLESCompatible = true;
        if (PixelBufferCreate(attributes, &capture.image) == kVideoBufferSuccess)
        {
            const size_t size = size_t(frame.width) * size_t(frame.height) * 4;
            std::memcpy(capture.image->pixels, frame.pixels.data(), std::min(size, frame.pixels.size()));
        }
        // The frame's texture, as the camera's sample-buffer delegate makes it.
        uint64_t texture = 0;
        if (capture.sampler.sample)
        {
            SampleBuffer* sample = SampleBufferCreateForImageBuffer(capture.image);
            int width = 0;
            int height = 0;
            texture = capture.sampler.sample(capture.samplerState, sample, &width, &height);
            VideoBufferRelease(sample);
        }
        if (s_FrameHandler != nullptr)
            s_FrameHandler(reinterpret_cast<void*>(uintptr_t(texture)), capture.userData);
    }
}

bool IsRunning(void* capture)
{
    return IsLive(AsCapture(capture)) && AsCapture(capture)->controller.captureSession() &&
           AsCapture(capture)->controller.captureSession()->isRunning();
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
