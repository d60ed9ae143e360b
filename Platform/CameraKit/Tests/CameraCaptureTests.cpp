#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Platform/CameraKit/CameraCapture.h"
#include "Platform/UIKit/UIApplication.h"

namespace
{
std::vector<std::pair<void*, void*>> s_Frames;

void RecordFrame(void* nativeTexture, void* userData)
{
    s_Frames.emplace_back(nativeTexture, userData);
}

class CameraCaptureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CameraKitScript::Reset();
        s_Frames.clear();
        ZolvaCameraCaptureSetFrameHandler(&RecordFrame);
    }
    void TearDown() override
    {
        ZolvaCameraCaptureSetFrameHandler(nullptr);
        CameraKitScript::Reset();
        UIApplication::shared().setStatusBarOrientation(1);
    }
};

TEST_F(CameraCaptureTest, EnumerateReportsScriptedDevicesInOrder)
{
    std::vector<std::pair<std::string, int>> seen;
    auto collect = [](void* context, const char* name, int front) {
        static_cast<std::vector<std::pair<std::string, int>>*>(context)->emplace_back(name, front);
    };
    ZolvaCameraCaptureEnumerate(&seen, collect);
    EXPECT_TRUE(seen.empty());
    CameraKitScript::AddDevice("Back Camera", false);
    CameraKitScript::AddDevice("Front Camera", true);
    ZolvaCameraCaptureEnumerate(&seen, collect);
    const std::vector<std::pair<std::string, int>> expected = {{"Back Camera", 0}, {"Front Camera", 1}};
    EXPECT_EQ(expected, seen);
}

TEST_F(CameraCaptureTest, InitAnswersNullWithoutAUsableDevice)
{
    CameraKitScript::AddDevice("Broken", false, false);
    int user = 0;
    EXPECT_EQ(nullptr, ZolvaCameraCaptureInit(0, 640, 480, 30, &user));
    EXPECT_EQ(nullptr, ZolvaCameraCaptureInit(1, 640, 480, 30, &user));
    EXPECT_EQ(nullptr, ZolvaCameraCaptureInit(-1, 640, 480, 30, &user));
    EXPECT_EQ(0, CameraKitScript::GetLiveCaptureCount());
}

TEST_F(CameraCaptureTest, FramesArriveOnTheMainQueueWhileRunningAndReadBottomRowFirst)
{
    CameraKitScript::AddDevice("Cam", false);
    int user = 0;
    void* capture = ZolvaCameraCaptureInit(0, 640, 480, 30, &user);
    ASSERT_NE(nullptr, capture);
    EXPECT_EQ((std::vector<int32_t>{0, 640, 480, 30}), CameraKitScript::GetInitParameters(capture));
    const std::vector<uint8_t> pixels = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6};

    CameraKitScript::PostFrame(capture, 2, 3, pixels, true);
    CameraKitScript::RunMainQueue();
    EXPECT_TRUE(s_Frames.empty()) << "not running";

    ZolvaCameraCaptureStart(capture);
    CameraKitScript::PostFrame(capture, 2, 3, pixels, true);
    EXPECT_TRUE(s_Frames.empty()) << "frames wait for the main queue";
    CameraKitScript::RunMainQueue();
    ASSERT_EQ(1u, s_Frames.size());
    EXPECT_EQ(&user, s_Frames[0].second);
    uint32_t width = 0, height = 0;
    ZolvaCameraCaptureTextureSize(capture, &width, &height);
    EXPECT_EQ(2u, width);
    EXPECT_EQ(3u, height);
    EXPECT_EQ(1, ZolvaCameraCaptureIsFlipped(capture));
    std::vector<uint8_t> read(24, 0);
    ZolvaCameraCaptureReadToMemory(capture, read.data(), 2, 3);
    const std::vector<uint8_t> expected = {5, 5, 5, 5, 6, 6, 6, 6, 3, 3, 3, 3, 4, 4, 4, 4, 1, 1, 1, 1, 2, 2, 2, 2};
    EXPECT_EQ(expected, read);

    ZolvaCameraCapturePause(capture);
    EXPECT_FALSE(CameraKitScript::IsRunning(capture));
    CameraKitScript::PostFrame(capture, 2, 3, pixels, false);
    ZolvaCameraCaptureStop(capture);
    CameraKitScript::RunMainQueue();
    EXPECT_EQ(1u, s_Frames.size());
    EXPECT_EQ(0, CameraKitScript::GetLiveCaptureCount());
}

TEST_F(CameraCaptureTest, RotationFollowsOrientationAndFacing)
{
    CameraKitScript::AddDevice("Back", false);
    CameraKitScript::AddDevice("Front", true);
    void* back = ZolvaCameraCaptureInit(0, 0, 0, 0, nullptr);
    void* front = ZolvaCameraCaptureInit(1, 0, 0, 0, nullptr);
    struct Row
    {
        int orientation, back, front;
    };
    for (const Row& row : {Row{1, 90, 90}, Row{2, 270, 270}, Row{3, 0, 180}, Row{4, 180, 0}})
    {
        UIApplication::shared().setStatusBarOrientation(row.orientation);
        EXPECT_EQ(row.back, ZolvaCameraCaptureVideoRotationDeg(back)) << row.orientation;
        EXPECT_EQ(row.front, ZolvaCameraCaptureVideoRotationDeg(front)) << row.orientation;
    }
    ZolvaCameraCaptureStop(back);
    ZolvaCameraCaptureStop(front);
}
} // namespace
