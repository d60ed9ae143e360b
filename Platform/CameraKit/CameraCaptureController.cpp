/*
 * Builds and runs one device's capture. initCapture asks the permission query, makes the input and
 * output, settles frame timing under the device's lock, then joins both in a session and gives it
 * a preset. The choices are made by free functions that scan candidates in order and keep the
 * first of equals, so the pick methods only supply what the device and session allow. start and
 * pause act on the session initCapture left and do nothing without one. The permission query is
 * shared by all controllers.
 */
#include "Platform/CameraKit/CameraCaptureController.h"

#include <cmath>
#include <cstdlib>

#include "Platform/Foundation/DeviceLog.h"
#include "Platform/VideoBufferKit/VideoBufferKit.h"

namespace
{
ZolvaMediaAuthorizationQuery s_AuthorizationQuery = nullptr;
} // namespace

void ZolvaCameraCaptureSetAuthorizationQuery(ZolvaMediaAuthorizationQuery query)
{
    s_AuthorizationQuery = query;
}

// Only the answer 2 refuses, so a permission not yet determined (0) lets the set-up go on.
bool CameraAccessRefused()
{
    return s_AuthorizationQuery && s_AuthorizationQuery(1) == 2;
}

const std::vector<CapturePreset>& CapturePresets()
{
    static const std::vector<CapturePreset> presets = {
        {kCaptureSessionPreset352x288, 352, 288},
        {kCaptureSessionPreset640x480, 640, 480},
        {kCaptureSessionPreset1280x720, 1280, 720},
        {kCaptureSessionPreset1920x1080, 1920, 1080},
    };
    return presets;
}

const CapturePreset* PickCapturePreset(int width, const std::function<bool(const CapturePreset&)>& usable)
{
    const CapturePreset* best = nullptr;
    // Far enough from ordinary widths that the first usable preset wins. For 800 the choice goes
    // from 352 (448 away) to 640 (160 away) and stays, as 1280 is 480 away.
    int bestWidth = -10000;
    for (const CapturePreset& candidate : CapturePresets())
    {
        // Tested before usable, which is therefore asked only about a preset that would improve
        // the choice. The >= settles ties: for 960, both 640 and 1280 are 320 away and 640 stays.
        if (std::abs(width - candidate.width) >= std::abs(width - bestWidth))
            continue;
        if (usable(candidate))
        {
            best = &candidate;
            bestWidth = candidate.width;
        }
    }
    return best;
}

double FrameRateDistance(const CaptureFrameRateRange& range, float rate)
{
    // For a range of 2 to 30, a rate of 60 clamps to 30 (distance 30), 1 clamps to 2 (distance 1)
    // and 15 stays (distance 0).
    const double clamped = rate > range.maxFrameRate ? range.maxFrameRate : (rate > range.minFrameRate ? rate : range.minFrameRate);
    return std::fabs(rate - clamped);
}

// The answer points into ranges, so it is good only while that vector lives unchanged.
const CaptureFrameRateRange* PickFrameRateRange(const std::vector<CaptureFrameRateRange>& ranges, float rate)
{
    const CaptureFrameRateRange* best = nullptr;
    double bestDistance = 0;
    for (const CaptureFrameRateRange& range : ranges)
    {
        const double distance = FrameRateDistance(range, rate);
        if (!best || distance < bestDistance)
        {
            best = &range;
            bestDistance = distance;
        }
    }
    return best;
}

bool CameraCaptureController::initCapture(const std::shared_ptr<CaptureDevice>& device, int width, int height, float fps)
{
    if (CameraAccessRefused())
        return false;

    // Set before the timing step because pickFrameRateRange reads this member. A failure below
    // leaves what was already made in place until stop or another initCapture.
    m_CaptureDevice = device;
    m_CaptureInput = CaptureDeviceInput::Create(device);
    // Create takes a reference, so a null device must be caught here; the check below then answers
    // false.
    m_CaptureOutput = device ? CaptureVideoDataOutput::Create(*device) : nullptr;
    if (!m_CaptureOutput || !m_CaptureInput)
        return false;

    m_CaptureOutput->alwaysDiscardsLateVideoFrames = true;

    // A device that refuses the lock keeps its own timing, and the set-up carries on.
    if (device->lockForConfiguration())
    {
        if (const CaptureFrameRateRange* range = pickFrameRateRange(fps))
        {
            if (device->respondsToFrameDurations())
            {
                // The device gets both ends of the picked range, not the single requested rate: a
                // request of 15 in 2 to 30 sets 1/30 and 1/2 second.
                device->setActiveMinFrameDuration(range->minFrameDuration);
                device->setActiveMaxFrameDuration(range->maxFrameDuration);
            }
        }
        else
        {
            // The cast drops the fraction: 29.97 gives 1/29 second.
            m_CaptureOutput->minFrameDuration = {1, static_cast<int32_t>(fps)};
        }
        device->unlockForConfiguration();
    }

    m_CaptureOutput->sampleBufferDelegate = this;
    m_CaptureOutput->pixelFormat = kVideoBufferPixelFormat32BGRA;

    // The order matters: the preset check reads m_CaptureSession and asks the device of the
    // session's input, so with no input added only the high preset would pass.
    m_CaptureSession = std::make_shared<CaptureSession>();
    m_CaptureSession->addInput(m_CaptureInput);
    m_CaptureSession->addOutput(m_CaptureOutput);
    m_CaptureSession->setSessionPreset(pickPresetFromWidth(width, height));
    return true;
}

void CameraCaptureController::start()
{
    if (m_CaptureSession)
        m_CaptureSession->startRunning();
}

void CameraCaptureController::pause()
{
    if (m_CaptureSession)
        m_CaptureSession->stopRunning();
}

void CameraCaptureController::stop()
{
    if (m_CaptureSession)
    {
        // Detaching compares raw pointers, so it must come before the members are reset. A second
        // stop finds no session and changes nothing.
        m_CaptureSession->stopRunning();
        m_CaptureSession->removeInput(m_CaptureInput.get());
        m_CaptureSession->removeOutput(m_CaptureOutput.get());
    }
    m_CaptureDevice.reset();
    m_CaptureInput.reset();
    m_CaptureOutput.reset();
    m_CaptureSession.reset();
}

std::string CameraCaptureController::pickPresetFromWidth(int width, int) const
{
    const CapturePreset* best = PickCapturePreset(width, [this](const CapturePreset& preset) {
        return m_CaptureSession && m_CaptureSession->canSetSessionPreset(preset.name);
    });
    if (best)
        return best->name;
    // Reported, and capture goes on at the high preset rather than ending the process.
    DeviceLog("Cannot pick capture preset");
    return kCaptureSessionPresetHigh;
}

const CaptureFrameRateRange* CameraCaptureController::pickFrameRateRange(float rate) const
{
    if (!m_CaptureDevice || !m_CaptureDevice->respondsToActiveFormat())
        return nullptr;
    const std::vector<CaptureFrameRateRange>* ranges = m_CaptureDevice->activeFormatFrameRateRanges();
    if (!ranges)
        return nullptr;
    const CaptureFrameRateRange* best = PickFrameRateRange(*ranges, rate);
    if (!best)
        // Reported, and the output's own frame duration is used rather than ending the process.
        DeviceLog("Cannot pick frame rate range");
    return best;
}
