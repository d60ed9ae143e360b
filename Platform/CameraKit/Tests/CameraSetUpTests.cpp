/*
 * Checks how Init configures a capture from what the device offers and what permission allows.
 * Most cases script a CaptureDeviceSetup, make a capture on it through CaptureOn, then read the
 * outcome from the controller and its device, session and output. Problems that don't prevent a
 * capture show up as device log lines, gathered by an observer. Captures stay live until TearDown
 * unless a test stops them, so those made by the rows of one test add up.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Platform/CameraKit/CameraCapture.h"
#include "Platform/CameraKit/CameraCaptureController.h"
#include "Platform/Foundation/DeviceLog.h"
#include "Platform/VideoBufferKit/VideoBufferKit.h"

namespace
{
std::vector<std::string> s_SetUpLog;

void RecordSetUpLog(const std::string& line)
{
    s_SetUpLog.push_back(line);
}

class CameraSetUpTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CameraKitScript::Reset();
        s_SetUpLog.clear();
        SetDeviceLogObserver(&RecordSetUpLog);
    }
    void TearDown() override
    {
        // Ends the captures before the script is reset, including those of a test that left early
        // on a failed ASSERT.
        for (void* capture : captures)
            ZolvaCameraCaptureStop(capture);
        SetDeviceLogObserver(nullptr);
        ZolvaCameraCaptureSetAuthorizationQuery(nullptr);
        CameraKitScript::Reset();
    }

    // A capture on a new device of that set-up; null when the set-up fails.
    void* CaptureOn(const CaptureDeviceSetup& setup, int width, int rate)
    {
        // A device is added and the count advanced even when Init fails, so the index keeps naming
        // the newest device. A test that also called AddDevice itself would break that match.
        CameraKitScript::AddDevice("Camera", false, setup);
        void* capture = ZolvaCameraCaptureInit(deviceCount++, width, width * 3 / 4, rate, nullptr);
        if (capture)
            captures.push_back(capture);
        return capture;
    }
    static std::string PresetOf(void* capture)
    {
        return CameraKitScript::GetController(capture)->captureSession()->sessionPreset();
    }

    int deviceCount = 0;
    std::vector<void*> captures;
};
} // namespace

TEST_F(CameraSetUpTest, PresetIsTheClosestWidthTheDeviceCanUse)
{
    const std::vector<std::string> all = CaptureDeviceSetup().presets;
    struct Row
    {
        int width;
        std::vector<std::string> presets;
        const char* expected;
    };
    // The distance is between widths alone, and a later preset wins only when strictly closer.
    // Width 1280 asks for height 960, nearer to 1080 than to 480, yet 640x480 wins: both widths
    // are 640 away and it is tried first.
    const Row rows[] = {
        {800, all, kCaptureSessionPreset640x480}, // 160 against 480
        {996, all, kCaptureSessionPreset1280x720}, // 284 against 356
        {496, all, kCaptureSessionPreset352x288}, // a tie: the smaller, tried first, stays
        {0, all, kCaptureSessionPreset352x288},
        {5000, all, kCaptureSessionPreset1920x1080},
        // Presets the device lacks are passed over.
        {1400, {kCaptureSessionPreset640x480, kCaptureSessionPreset1920x1080}, kCaptureSessionPreset1920x1080},
        {1280, {kCaptureSessionPreset640x480, kCaptureSessionPreset1920x1080}, kCaptureSessionPreset640x480}, // a tie
        {960, {kCaptureSessionPreset640x480, kCaptureSessionPreset1280x720}, kCaptureSessionPreset640x480}, // a tie
    };
    for (const Row& row : rows)
    {
        CaptureDeviceSetup setup;
        setup.presets = row.presets;
        void* capture = CaptureOn(setup, row.width, 30);
        ASSERT_NE(nullptr, capture) << row.width;
        EXPECT_EQ(row.expected, PresetOf(capture)) << row.width;
    }
    EXPECT_TRUE(s_SetUpLog.empty());
}

TEST_F(CameraSetUpTest, FrameRateRangeIsTheClosestAndALockableDeviceTakesItsDurations)
{
    struct Row
    {
        int rate;
        std::vector<std::pair<int, int>> ranges;
        // Durations are seconds as value over timescale, so the shortest comes from the highest
        // rate: the range 2 to 30 gives 1/30 and 1/2.
        CaptureTime min;
        CaptureTime max;
    };
    // The distance is 0 inside a range, otherwise the gap to its nearer end: for 10, the range 15
    // to 30 is 5 above and 1 to 5 is 5 below. The device takes the limits of the whole range, not
    // the requested rate, so 24 still gives 1/30 and 1/2.
    const Row rows[] = {
        {24, {{2, 30}}, {1, 30}, {1, 2}}, // inside: distance 0
        {60, {{2, 30}, {2, 60}}, {1, 60}, {1, 2}}, // the second is closer
        {1, {{2, 30}, {2, 60}}, {1, 30}, {1, 2}}, // a tie: the earlier stays
        {120, {{2, 30}, {30, 60}}, {1, 60}, {1, 30}}, // above every range: the highest maximum
        {10, {{15, 30}, {1, 5}}, {1, 30}, {1, 15}}, // 5 against 5: the earlier stays
    };
    for (const Row& row : rows)
    {
        CaptureDeviceSetup setup;
        setup.frameRateRanges = row.ranges;
        void* capture = CaptureOn(setup, 640, row.rate);
        ASSERT_NE(nullptr, capture) << row.rate;
        const CaptureDevice& device = *CameraKitScript::GetController(capture)->captureDevice();
        EXPECT_EQ(row.min.timescale, device.activeMinFrameDuration().timescale) << row.rate;
        EXPECT_EQ(row.max.timescale, device.activeMaxFrameDuration().timescale) << row.rate;
        // A timescale of 0 means the output was given no duration: once the device holds the
        // limits, the output isn't paced as well.
        EXPECT_EQ(0, CameraKitScript::GetController(capture)->captureOutput()->minFrameDuration.timescale) << row.rate;
        EXPECT_FALSE(device.isLocked()) << "unlocked after configuring";
    }
}

TEST_F(CameraSetUpTest, RefusedPermissionOrAFailingInputOrOutputAnswersNull)
{
    struct Row
    {
        const char* name;
        // Of the answers used here 2 alone refuses; 0, not yet decided, lets the capture go ahead
        // as 1 does.
        int permission; // as the shell answers it
        bool inputFails;
        bool outputFails;
        bool made;
    };
    const Row rows[] = {
        {"authorised", 1, false, false, true},
        {"not determined yet", 0, false, false, true},
        {"refused", 2, false, false, false},
        {"input fails", 1, true, false, false},
        {"output fails", 1, false, true, false},
    };
    static int s_Permission = 1;
    // Other kinds are answered as refused, so asking about the wrong one would fail the authorised
    // row.
    ZolvaCameraCaptureSetAuthorizationQuery([](int kind) { return kind == 1 ? s_Permission : 2; });
    for (const Row& row : rows)
    {
        s_Permission = row.permission;
        CaptureDeviceSetup setup;
        setup.inputFails = row.inputFails;
        setup.outputFails = row.outputFails;
        EXPECT_EQ(row.made, CaptureOn(setup, 640, 30) != nullptr) << row.name;
    }
    // The two captures that were made are still held; the three failed rows must have left nothing
    // live.
    EXPECT_EQ(2, CameraKitScript::GetLiveCaptureCount());
}

TEST_F(CameraSetUpTest, DevicesThatCannotTakeARangeKeepTheirOwnDurations)
{
    struct Row
    {
        const char* name;
        bool lockable;
        bool answersActiveFormat;
        bool answersFrameDurations;
        int outputTimescale; // 0: the output keeps its own frame duration
    };
    // Only the missing active format hands pacing to the output, at the requested 25 a second. In
    // the other two cases neither device nor output is given a duration.
    const Row rows[] = {
        {"unlockable", false, true, true, 0},
        {"no active format", true, false, true, 25},
        {"no frame-duration messages", true, true, false, 0},
    };
    for (const Row& row : rows)
    {
        CaptureDeviceSetup setup;
        setup.frameRateRanges = {{2, 60}};
        setup.lockable = row.lockable;
        setup.answersActiveFormat = row.answersActiveFormat;
        setup.answersFrameDurations = row.answersFrameDurations;
        void* capture = CaptureOn(setup, 640, 25);
        ASSERT_NE(nullptr, capture) << row.name;
        const CameraCaptureController& controller = *CameraKitScript::GetController(capture);
        // Had the offered range 2 to 60 been applied, this would be 60. The maximum below is 2
        // either way, so this is the check that tells them apart.
        EXPECT_EQ(30, controller.captureDevice()->activeMinFrameDuration().timescale) << row.name;
        EXPECT_EQ(2, controller.captureDevice()->activeMaxFrameDuration().timescale) << row.name;
        EXPECT_EQ(row.outputTimescale, controller.captureOutput()->minFrameDuration.timescale) << row.name;
        if (row.outputTimescale)
            EXPECT_EQ(1, controller.captureOutput()->minFrameDuration.value) << row.name;
    }
    EXPECT_TRUE(s_SetUpLog.empty());
}

TEST_F(CameraSetUpTest, NoUsablePresetOrRangeIsReportedAndCaptureStillStarts)
{
    CaptureDeviceSetup setup;
    setup.presets = {};
    setup.frameRateRanges = {};
    void* capture = CaptureOn(setup, 640, 30);
    ASSERT_NE(nullptr, capture);
    // The order counts too: the range is chosen before the preset.
    EXPECT_EQ((std::vector<std::string>{"Cannot pick frame rate range", "Cannot pick capture preset"}), s_SetUpLog);
    EXPECT_EQ(kCaptureSessionPresetHigh, PresetOf(capture));
    const CameraCaptureController& controller = *CameraKitScript::GetController(capture);
    // With no range to choose from, the requested rate goes to the output, as it does for a device
    // without an active format.
    EXPECT_EQ(30, controller.captureOutput()->minFrameDuration.timescale) << "the output paces itself";
    ZolvaCameraCaptureStart(capture);
    EXPECT_TRUE(CameraKitScript::IsRunning(capture));
}

TEST_F(CameraSetUpTest, OutputAndSessionAreConfiguredAndStopTearsThemDown)
{
    // Called directly, not through CaptureOn, so deviceCount stays 0 for the device added next.
    void* capture = ZolvaCameraCaptureInit(0, 640, 480, 30, nullptr);
    EXPECT_EQ(nullptr, capture) << "no device";
    capture = CaptureOn(CaptureDeviceSetup(), 1280, 30);
    ASSERT_NE(nullptr, capture);
    const CameraCaptureController* controller = CameraKitScript::GetController(capture);
    const CaptureVideoDataOutput& output = *controller->captureOutput();
    EXPECT_TRUE(output.alwaysDiscardsLateVideoFrames);
    EXPECT_EQ(kVideoBufferPixelFormat32BGRA, output.pixelFormat);
    EXPECT_EQ(controller, output.sampleBufferDelegate);
    EXPECT_EQ(controller->captureInput(), controller->captureSession()->input());
    EXPECT_EQ(controller->captureOutput(), controller->captureSession()->output());
    EXPECT_EQ(CameraKitScript::GetDevice(0), controller->captureDevice());
    ZolvaCameraCaptureStart(capture);
    ZolvaCameraCapturePause(capture);
    EXPECT_FALSE(CameraKitScript::IsRunning(capture));
    EXPECT_EQ(kCaptureSessionPreset1280x720, PresetOf(capture)) << "pausing keeps the configuration";
    ZolvaCameraCaptureStop(capture);
    // Already stopped, so it must leave the list or TearDown would stop it a second time.
    captures.clear();
    EXPECT_EQ(nullptr, CameraKitScript::GetController(capture));
}
