#include "Platform/CameraKit/CameraCaptureController.h"

#include <cmath>
#include <cstdlib>

#include "Platform/Foundation/DeviceLog.h"
#include "Platform/VideoBufferKit/VideoBufferKit.h"

namespace
{
ZolvaMediaAuthorizationQuery s_AuthorizationQuery = nullptr;

struct PresetWidth
{
    const char* const* preset;
    int width;
};

// In the order tried: on equal distance the first, smaller one stays.
const PresetWidth kPresets[] = {
    {&kCaptureSessionPreset352x288, 352},
    {&kCaptureSessionPreset640x480, 640},
    {&kCaptureSessionPreset1280x720, 1280},
    {&kCaptureSessionPreset1920x1080, 1920},
};
} // namespace

void ZolvaCameraCaptureSetAuthorizationQuery(ZolvaMediaAuthorizationQuery query)
{
    s_AuthorizationQuery = query;
}

bool CameraCaptureController::initCapture(const std::shared_ptr<CaptureDevice>& device, int width, int height, float fps)
{
    if (s_AuthorizationQuery && s_AuthorizationQuery(1) == 2)
        return false;

    m_CaptureDevice = device;
    m_CaptureInput = CaptureDeviceInput::Create(device);
    m_CaptureOutput = device ? CaptureVideoDataOutput::Create(*device) : nullptr;
    if (!m_CaptureOutput || !m_CaptureInput)
        return false;

    m_CaptureOutput->alwaysDiscardsLateVideoFrames = true;

    if (device->lockForConfiguration())
    {
        if (const CaptureFrameRateRange* range = pickFrameRateRange(fps))
        {
            if (device->respondsToFrameDurations())
            {
                device->setActiveMinFrameDuration(range->minFrameDuration);
                device->setActiveMaxFrameDuration(range->maxFrameDuration);
            }
        }
        else
        {
            m_CaptureOutput->minFrameDuration = {1, static_cast<int32_t>(fps)};
        }
        device->unlockForConfiguration();
    }

    m_CaptureOutput->sampleBufferDelegate = this;
    m_CaptureOutput->pixelFormat = kVideoBufferPixelFormat32BGRA;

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
    const char* best = nullptr;
    int bestWidth = -10000;
    for (const PresetWidth& candidate : kPresets)
    {
        if (std::abs(width - candidate.width) >= std::abs(width - bestWidth))
            continue;
        if (m_CaptureSession && m_CaptureSession->canSetSessionPreset(*candidate.preset))
        {
            best = *candidate.preset;
            bestWidth = candidate.width;
        }
    }
    if (best)
        return best;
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
    const CaptureFrameRateRange* best = nullptr;
    double bestDistance = 0;
    for (const CaptureFrameRateRange& range : *ranges)
    {
        const double clamped = rate > range.maxFrameRate ? range.maxFrameRate : (rate > range.minFrameRate ? rate : range.minFrameRate);
        const double distance = std::fabs(rate - clamped);
        if (!best || distance < bestDistance)
        {
            best = &range;
            bestDistance = distance;
        }
    }
    if (!best)
        // Reported, and the output's own frame duration is used rather than ending the process.
        DeviceLog("Cannot pick frame rate range");
    return best;
}
