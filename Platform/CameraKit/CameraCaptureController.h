#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/CameraKit/CaptureSession.h"

// Sets a capture up for one device: checks the camera permission, makes the input and the
// output, picks the frame-rate range and the session preset for the request, and runs the
// session. Frames and their textures are the C interface's (CameraCapture.h). Main thread only.
class CameraCaptureController
{
public:
    // False for a refused permission or a device whose input or output cannot be made.
    bool initCapture(const std::shared_ptr<CaptureDevice>& device, int width, int height, float fps);
    void start();
    void pause();
    // Stops the session and drops the device, input, output and session.
    void stop();

    // The closest preset by width the session can use; on equal distance the smaller one. No
    // usable preset is reported and answers the high preset.
    std::string pickPresetFromWidth(int width, int height) const;
    // The range closest to the rate (0 inside it); on equal distance the earlier one. Null when
    // the device has no active format; no range at all is reported and answers null.
    const CaptureFrameRateRange* pickFrameRateRange(float rate) const;

    const std::shared_ptr<CaptureDevice>& captureDevice() const { return m_CaptureDevice; }
    const std::shared_ptr<CaptureSession>& captureSession() const { return m_CaptureSession; }
    const std::shared_ptr<CaptureDeviceInput>& captureInput() const { return m_CaptureInput; }
    const std::shared_ptr<CaptureVideoDataOutput>& captureOutput() const { return m_CaptureOutput; }

private:
    std::shared_ptr<CaptureDevice> m_CaptureDevice;
    std::shared_ptr<CaptureSession> m_CaptureSession;
    std::shared_ptr<CaptureDeviceInput> m_CaptureInput;
    std::shared_ptr<CaptureVideoDataOutput> m_CaptureOutput;
};

// The session presets the controller chooses between, in the order tried, with their sizes.
struct CapturePreset
{
    const char* name;
    int width;
    int height;
};
const std::vector<CapturePreset>& CapturePresets();
// The closest preset by width that usable accepts; on equal distance the smaller one; null when
// it accepts none.
const CapturePreset* PickCapturePreset(int width, const std::function<bool(const CapturePreset&)>& usable);
// The range closest to the rate (0 inside it); on equal distance the earlier one; null for none.
const CaptureFrameRateRange* PickFrameRateRange(const std::vector<CaptureFrameRateRange>& ranges, float rate);
// How far the rate lies outside the range.
double FrameRateDistance(const CaptureFrameRateRange& range, float rate);

// Whether the shell's answer refuses the camera.
bool CameraAccessRefused();

// What the controller asks for the camera permission: the shell's answer for a media kind
// (1 video), 0 not determined, 1 authorised, 2 refused. Without one every kind is authorised.
using ZolvaMediaAuthorizationQuery = int (*)(int kind);
void ZolvaCameraCaptureSetAuthorizationQuery(ZolvaMediaAuthorizationQuery query);
