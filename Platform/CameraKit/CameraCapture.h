#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CameraCaptureController;
class CaptureDevice;
class SampleBuffer;
struct CaptureDeviceSetup;

// The shell's camera capture. The devices are the machine's cameras (VideoCapture.h, over the
// layer ZOLVA_CAMERA picks: VideoDeviceLayer.h), or the scripted ones while a test has added any
// (CameraKitScript). A camera's frames are captured and turned into BGRA on its capture thread;
// frames of either kind reach the engine on the main queue, each as a native texture handed to
// the frame handler with the capture's user data. Main thread only.

using ZolvaCameraCaptureEnumerateCallback = void (*)(void* context, const char* name, int frontFacing);
using ZolvaCameraCaptureFrameHandler = void (*)(void* nativeTexture, void* userData);

// Calls callback once per device, in order, with its UTF-8 name and whether it faces the user.
void ZolvaCameraCaptureEnumerate(void* context, ZolvaCameraCaptureEnumerateCallback callback);
// A capture controller on the device at index, set up for the size and rate, owned by the caller
// until ZolvaCameraCaptureStop; null for an index without a device, a refused camera permission,
// or a device whose input or output cannot be made (a camera that cannot be opened, is busy or
// offers no usable format, which is logged with its name).
void* ZolvaCameraCaptureInit(int32_t device, int32_t width, int32_t height, int32_t frameRate, void* userData);
void ZolvaCameraCaptureStart(void* capture);
void ZolvaCameraCapturePause(void* capture);
// Stops the capture and releases the controller.
void ZolvaCameraCaptureStop(void* capture);
// The size of the last delivered frame; 0 × 0 before the first.
void ZolvaCameraCaptureTextureSize(void* capture, uint32_t* width, uint32_t* height);
// Copies the current frame, 4 bytes a pixel, bottom row first, rows packed. Width and height
// must equal the frame size: a mismatch is a programming error that stops the process.
void ZolvaCameraCaptureReadToMemory(void* capture, void* destination, int32_t width, int32_t height);
// The image rotation the interface orientation asks for, in degrees.
int ZolvaCameraCaptureVideoRotationDeg(void* capture);
int ZolvaCameraCaptureIsFlipped(void* capture);
// Where frames go; the engine installs it with its video textures.
void ZolvaCameraCaptureSetFrameHandler(ZolvaCameraCaptureFrameHandler handler);

// What turns each captured sample into the native texture handed to the frame handler (a GL
// texture name under OpenGL ES). The shell installs its video texture caches here; without a
// sampler a frame carries no texture (null).
struct ZolvaCameraCaptureSampler
{
    // Per-capture state, made with the capture and released when it stops.
    void* (*create)();
    void (*destroy)(void* state);
    // The texture of the sample's image, 0 when none could be made; the image's size goes to the
    // out parameters.
    uint64_t (*sample)(void* state, SampleBuffer* sample, int* width, int* height);
};
// The table is copied; null removes it. A capture keeps the sampler it was made with.
void ZolvaCameraCaptureSetSampler(const ZolvaCameraCaptureSampler* sampler);

// Scripted devices, for tests: while any is added they are the devices, in place of the
// machine's cameras.
namespace CameraKitScript
{
// A capable device; one that cannot capture fails its input, so ZolvaCameraCaptureInit answers null.
void AddDevice(const char* name, bool frontFacing, bool canCapture = true);
void AddDevice(const char* name, bool frontFacing, const CaptureDeviceSetup& setup);
// The device at index; null past the end.
std::shared_ptr<CaptureDevice> GetDevice(int index);
// The platform's camera (kind 1) or microphone (kind 2) permission, 0 not determined to
// 3 authorised (the default).
void SetAuthorizationStatus(int kind, int64_t status);
// Forgets the devices and the frames not yet delivered; both permissions back to authorised.
void Reset();
// Queues a frame (BGRA, top row first) on the main queue; it reaches the frame handler when the
// main queue runs and the capture is still alive and running.
void PostFrame(void* capture, int width, int height, const std::vector<uint8_t>& pixels, bool flipped);
// Runs the frames queued for the main thread, scripted ones and the cameras' newest (the
// application's run loop does this each turn).
void RunMainQueue();
bool IsRunning(void* capture);
// The live capture's controller, for its set-up; null for a capture that is gone.
const CameraCaptureController* GetController(void* capture);
int GetLiveCaptureCount();
// The live capture at index in creation order; null past the end.
void* GetLiveCapture(int index);
// The parameters ZolvaCameraCaptureInit received: device, width, height, frame rate.
std::vector<int32_t> GetInitParameters(void* capture);
} // namespace CameraKitScript
