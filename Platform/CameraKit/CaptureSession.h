#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The platform's capture objects as the camera controller uses them: devices with their
// presets, active format and frame-rate ranges, device inputs, video-data outputs and the
// session joining them. No camera exists here: devices are scripted (CameraKitScript) and
// frames are posted by tests; the session only records its configuration and whether it runs.
// Main thread only.

// A rational time: value / timescale seconds; a timescale of 0 means none.
struct CaptureTime
{
    int64_t value = 0;
    int32_t timescale = 0;
};

// Session presets: the four sizes the controller chooses between, and the high preset.
extern const char* const kCaptureSessionPreset352x288;
extern const char* const kCaptureSessionPreset640x480;
extern const char* const kCaptureSessionPreset1280x720;
extern const char* const kCaptureSessionPreset1920x1080;
extern const char* const kCaptureSessionPresetHigh;

struct CaptureFrameRateRange
{
    double minFrameRate = 0;
    double maxFrameRate = 0;
    CaptureTime minFrameDuration; // 1 / maxFrameRate
    CaptureTime maxFrameDuration; // 1 / minFrameRate
};

// What a scripted device can do; the defaults describe a capable camera.
struct CaptureDeviceSetup
{
    // The presets a session on this device can use (the high preset always can).
    std::vector<std::string> presets = {kCaptureSessionPreset352x288, kCaptureSessionPreset640x480,
                                        kCaptureSessionPreset1280x720, kCaptureSessionPreset1920x1080};
    // The active format's ranges, as whole frames per second.
    std::vector<std::pair<int, int>> frameRateRanges = {{2, 30}};
    // Older devices answer neither the active format nor the frame-duration messages.
    bool answersActiveFormat = true;
    bool hasActiveFormat = true;
    bool answersFrameDurations = true;
    bool lockable = true;
    // Making a device input for it, or any video-data output while it is used, fails.
    bool inputFails = false;
    bool outputFails = false;
};

class CaptureDevice
{
public:
    CaptureDevice(std::string name, bool frontFacing, CaptureDeviceSetup setup);

    const std::string& localizedName() const { return m_Name; }
    bool frontFacing() const { return m_FrontFacing; }
    const CaptureDeviceSetup& setup() const { return m_Setup; }

    bool respondsToActiveFormat() const { return m_Setup.answersActiveFormat; }
    // Null when the device has no active format.
    const std::vector<CaptureFrameRateRange>* activeFormatFrameRateRanges() const;
    bool respondsToFrameDurations() const { return m_Setup.answersFrameDurations; }

    // False for a device that cannot be configured. Changes need the lock.
    bool lockForConfiguration();
    void unlockForConfiguration() { m_Locked = false; }
    bool isLocked() const { return m_Locked; }
    // Ignored unless locked. The defaults are the device's own: 1/30 and 1/2 second.
    void setActiveMinFrameDuration(CaptureTime duration);
    void setActiveMaxFrameDuration(CaptureTime duration);
    CaptureTime activeMinFrameDuration() const { return m_ActiveMin; }
    CaptureTime activeMaxFrameDuration() const { return m_ActiveMax; }

private:
    std::string m_Name;
    bool m_FrontFacing;
    CaptureDeviceSetup m_Setup;
    std::vector<CaptureFrameRateRange> m_Ranges;
    bool m_Locked = false;
    CaptureTime m_ActiveMin{1, 30};
    CaptureTime m_ActiveMax{1, 2};
};

class CaptureDeviceInput
{
public:
    // Null when the device refuses (its inputFails).
    static std::shared_ptr<CaptureDeviceInput> Create(const std::shared_ptr<CaptureDevice>& device);
    const std::shared_ptr<CaptureDevice>& device() const { return m_Device; }

private:
    explicit CaptureDeviceInput(std::shared_ptr<CaptureDevice> device) : m_Device(std::move(device)) {}
    std::shared_ptr<CaptureDevice> m_Device;
};

class CaptureVideoDataOutput
{
public:
    // Null when the device it is made for fails its outputs.
    static std::shared_ptr<CaptureVideoDataOutput> Create(const CaptureDevice& device);

    bool alwaysDiscardsLateVideoFrames = false;
    // None by default: the output delivers at the device's rate.
    CaptureTime minFrameDuration;
    uint32_t pixelFormat = 0;
    // The frames' receiver, told on the main queue; borrowed.
    void* sampleBufferDelegate = nullptr;

private:
    CaptureVideoDataOutput() = default;
};

class CaptureSession
{
public:
    void addInput(std::shared_ptr<CaptureDeviceInput> input) { m_Input = std::move(input); }
    void addOutput(std::shared_ptr<CaptureVideoDataOutput> output) { m_Output = std::move(output); }
    void removeInput(const CaptureDeviceInput* input);
    void removeOutput(const CaptureVideoDataOutput* output);
    const std::shared_ptr<CaptureDeviceInput>& input() const { return m_Input; }
    const std::shared_ptr<CaptureVideoDataOutput>& output() const { return m_Output; }

    // Whether the input's device supports the preset; without an input only the high one.
    bool canSetSessionPreset(const std::string& preset) const;
    const std::string& sessionPreset() const { return m_Preset; }
    void setSessionPreset(const std::string& preset) { m_Preset = preset; }

    void startRunning() { m_Running = true; }
    void stopRunning() { m_Running = false; }
    bool isRunning() const { return m_Running; }

private:
    std::shared_ptr<CaptureDeviceInput> m_Input;
    std::shared_ptr<CaptureVideoDataOutput> m_Output;
    std::string m_Preset = kCaptureSessionPresetHigh;
    bool m_Running = false;
};

// The camera permission, as the platform answers it for video (kind 1) and audio (kind 2):
// 0 not determined, 1 restricted, 2 denied, 3 authorised. Scripted; authorised by default.
int64_t CaptureDeviceAuthorizationStatus(int kind);
