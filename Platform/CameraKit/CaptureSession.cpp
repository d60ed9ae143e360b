/*
 * Models the platform's capture objects as plain records. A device answers from the set-up it was
 * built with, the input and output factories fail where that set-up says so, and a session asks
 * its input's device which presets it can use. Permission answers are kept for the whole process,
 * indexed by media kind.
 */
#include "Platform/CameraKit/CaptureSession.h"

#include <algorithm>

#include "Platform/CameraKit/CameraCapture.h"

const char* const kCaptureSessionPreset352x288 = "CaptureSessionPreset352x288";
const char* const kCaptureSessionPreset640x480 = "CaptureSessionPreset640x480";
const char* const kCaptureSessionPreset1280x720 = "CaptureSessionPreset1280x720";
const char* const kCaptureSessionPreset1920x1080 = "CaptureSessionPreset1920x1080";
const char* const kCaptureSessionPresetHigh = "CaptureSessionPresetHigh";

namespace
{
// Indexed directly by kind, so slot 0 only fills the gap before video (1) and audio (2).
int64_t s_AuthorizationStatus[3] = {3, 3, 3};
} // namespace

CaptureDevice::CaptureDevice(std::string name, bool frontFacing, CaptureDeviceSetup setup)
    : m_Name(std::move(name)),
      m_FrontFacing(frontFacing),
      m_Setup(std::move(setup))
{
    // The ends swap because the fastest rate has the shortest frame: {2, 30} gives durations from
    // 1/30 to 1/2 second.
    for (const auto& [minRate, maxRate] : m_Setup.frameRateRanges)
        m_Ranges.push_back({double(minRate), double(maxRate), {1, maxRate}, {1, minRate}});
}

// The pointer refers to the device's own list, so it must not outlive the device.
const std::vector<CaptureFrameRateRange>* CaptureDevice::activeFormatFrameRateRanges() const
{
    return m_Setup.hasActiveFormat ? &m_Ranges : nullptr;
}

bool CaptureDevice::lockForConfiguration()
{
    // Locks are not counted: one unlock ends the lock however often it was taken.
    m_Locked = m_Setup.lockable;
    return m_Locked;
}

void CaptureDevice::setActiveMinFrameDuration(CaptureTime duration)
{
    if (m_Locked)
        m_ActiveMin = duration;
}

void CaptureDevice::setActiveMaxFrameDuration(CaptureTime duration)
{
    if (m_Locked)
        m_ActiveMax = duration;
}

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::Create(const std::shared_ptr<CaptureDevice>& device)
{
    if (!device || device->setup().inputFails)
        return nullptr;
    // The constructor is private, which std::make_shared could not reach.
    return std::shared_ptr<CaptureDeviceInput>(new CaptureDeviceInput(device));
}

std::shared_ptr<CaptureVideoDataOutput> CaptureVideoDataOutput::Create(const CaptureDevice& device)
{
    if (device.setup().outputFails)
        return nullptr;
    return std::shared_ptr<CaptureVideoDataOutput>(new CaptureVideoDataOutput());
}

void CaptureSession::removeInput(const CaptureDeviceInput* input)
{
    // Matched by identity, so an input that is not this session's leaves it untouched.
    if (m_Input.get() == input)
        m_Input.reset();
}

void CaptureSession::removeOutput(const CaptureVideoDataOutput* output)
{
    if (m_Output.get() == output)
        m_Output.reset();
}

bool CaptureSession::canSetSessionPreset(const std::string& preset) const
{
    // Answered before the input is looked at, which keeps the high preset usable in an empty
    // session.
    if (preset == kCaptureSessionPresetHigh)
        return true;
    if (!m_Input)
        return false;
    const std::vector<std::string>& presets = m_Input->device()->setup().presets;
    return std::find(presets.begin(), presets.end(), preset) != presets.end();
}

int64_t CaptureDeviceAuthorizationStatus(int kind)
{
    return kind == 1 || kind == 2 ? s_AuthorizationStatus[kind] : 0;
}

namespace CameraKitScript
{
void SetAuthorizationStatus(int kind, int64_t status)
{
    if (kind == 1 || kind == 2)
        s_AuthorizationStatus[kind] = status;
}
} // namespace CameraKitScript
