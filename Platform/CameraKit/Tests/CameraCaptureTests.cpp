/*
 * Drives the C capture calls against scripted devices and checks what reaches the frame handler. A
 * posted frame waits in the scripted main queue until RunMainQueue, then passes through its
 * capture's sampler, if there is one, and on to the handler with the user pointer given at Init.
 * The script, handler, device layer, sampler and orientation are shared by the tests, so the
 * fixture or the test itself has to put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Platform/CameraKit/CameraCapture.h"
#include "Platform/CameraKit/SimulatedVideoDevices.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/VideoBufferKit/VideoBufferKit.h"

namespace
{
// Texture and user pointer of each handled frame, in arrival order. SetUp clears it, so counts
// start from zero in each test.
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
        // A machine without cameras, whatever this one has.
        SetVideoDeviceLayer(&m_NoCameras);
    }
    void TearDown() override
    {
        // The layer is taken out before the fixture, and m_NoCameras with it, is destroyed;
        // otherwise a pointer to a dead object would stay installed.
        SetVideoDeviceLayer(nullptr);
        ZolvaCameraCaptureSetFrameHandler(nullptr);
        CameraKitScript::Reset();
        // The rotation test ends at orientation 4, which would otherwise carry over into later
        // tests.
        UIApplication::shared().setStatusBarOrientation(1);
    }

    SimulatedVideoDevices m_NoCameras{{}};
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
    // Index 0 exists but can't be used, 1 is past the end and -1 is before the start; all three
    // must fail without leaving a live capture behind.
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
    // Six pixels of four bytes, each filled with its own number, so the posted rows are 1 2, 3 4
    // and 5 6.
    const std::vector<uint8_t> pixels = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6};

    // The capture hasn't been started, so this frame must be lost, not kept for delivery after
    // Start: the count further down is 1, not 2.
    CameraKitScript::PostFrame(capture, 2, 3, pixels, true);
    CameraKitScript::RunMainQueue();
    EXPECT_TRUE(s_Frames.empty()) << "not running";

    ZolvaCameraCaptureStart(capture);
    CameraKitScript::PostFrame(capture, 2, 3, pixels, true);
    EXPECT_TRUE(s_Frames.empty()) << "frames wait for the main queue";
    CameraKitScript::RunMainQueue();
    ASSERT_EQ(1u, s_Frames.size());
    EXPECT_EQ(nullptr, s_Frames[0].first) << "no sampler, no texture";
    EXPECT_EQ(&user, s_Frames[0].second);
    uint32_t width = 0, height = 0;
    ZolvaCameraCaptureTextureSize(capture, &width, &height);
    EXPECT_EQ(2u, width);
    EXPECT_EQ(3u, height);
    EXPECT_EQ(1, ZolvaCameraCaptureIsFlipped(capture));
    std::vector<uint8_t> read(24, 0);
    ZolvaCameraCaptureReadToMemory(capture, read.data(), 2, 3);
    // Rows come back in reverse, 5 6, 3 4, 1 2, while the pixels inside a row keep their order.
    const std::vector<uint8_t> expected = {5, 5, 5, 5, 6, 6, 6, 6, 3, 3, 3, 3, 4, 4, 4, 4, 1, 1, 1, 1, 2, 2, 2, 2};
    EXPECT_EQ(expected, read);

    ZolvaCameraCapturePause(capture);
    EXPECT_FALSE(CameraKitScript::IsRunning(capture));
    // Posted while paused, and the queue runs only after Stop, so the count must stay at 1.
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
    // Both captures are made once, before the loop, so the angle must follow the orientation at
    // the time of each call. Facing matters for 3 and 4, where back and front differ by 180
    // degrees.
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

namespace
{
// A sampler that numbers its states and answers, per sample, a texture made of the state and the
// image's first byte, keeping the images it saw.
struct FakeSampling
{
    // Doubles as the number of the newest state. Counting starts at 1, so no state is a null
    // pointer.
    int created = 0;
    std::vector<int> destroyed;
    std::vector<std::vector<uint8_t>> images; // top row first, as sampled
    std::vector<std::pair<int, int>> sizes;
};
FakeSampling s_Sampling;

ZolvaCameraCaptureSampler FakeSampler()
{
    ZolvaCameraCaptureSampler sampler{};
    sampler.create = []() -> void* { return reinterpret_cast<void*>(uintptr_t(++s_Sampling.created)); };
    sampler.destroy = [](void* state) { s_Sampling.destroyed.push_back(int(reinterpret_cast<uintptr_t>(state))); };
    sampler.sample = [](void* state, SampleBuffer* sample, int* width, int* height) -> uint64_t {
        const PixelBuffer* image = SampleBufferGetImageBuffer(sample);
        *width = PixelBufferGetWidth(image);
        *height = PixelBufferGetHeight(image);
        s_Sampling.sizes.emplace_back(*width, *height);
        s_Sampling.images.emplace_back(image->pixels, image->pixels + size_t(*width) * size_t(*height) * 4);
        // A byte is at most 255, so state and pixel can't run together: state 2 with first byte 9
        // gives 2009.
        return uint64_t(reinterpret_cast<uintptr_t>(state)) * 1000 + image->pixels[0];
    };
    return sampler;
}
} // namespace

TEST_F(CameraCaptureTest, FramesGoThroughTheSamplerOfTheirCapture)
{
    // The fixture doesn't reset this, and the state numbers checked below depend on counting from
    // zero.
    s_Sampling = FakeSampling();
    const ZolvaCameraCaptureSampler sampler = FakeSampler();
    ZolvaCameraCaptureSetSampler(&sampler);
    CameraKitScript::AddDevice("Cam", false);
    int first = 0;
    int second = 0;
    void* one = ZolvaCameraCaptureInit(0, 64, 48, 30, &first);
    void* two = ZolvaCameraCaptureInit(0, 64, 48, 30, &second);
    ASSERT_NE(nullptr, one);
    ASSERT_NE(nullptr, two);
    EXPECT_EQ(2, s_Sampling.created);
    // Captures made from now on have none; the two keep theirs.
    ZolvaCameraCaptureSetSampler(nullptr);
    ZolvaCameraCaptureStart(one);
    ZolvaCameraCaptureStart(two);

    const std::vector<uint8_t> pixels = {7, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
    CameraKitScript::PostFrame(one, 2, 2, pixels, false);
    CameraKitScript::PostFrame(two, 1, 2, {9, 0, 0, 0, 8, 0, 0, 0}, false);
    CameraKitScript::RunMainQueue();
    ASSERT_EQ(2u, s_Frames.size());
    EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(1007)), s_Frames[0].first);
    EXPECT_EQ(&first, s_Frames[0].second);
    EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(2009)), s_Frames[1].first);
    EXPECT_EQ(&second, s_Frames[1].second);
    ASSERT_EQ(2u, s_Sampling.images.size());
    EXPECT_EQ(pixels, s_Sampling.images[0]);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 2}, {1, 2}}), s_Sampling.sizes);
    std::vector<uint8_t> read(16, 0);
    // Still the first capture's image, though the second got a frame after it. Rows are reversed
    // here, whereas the sampler saw them top row first.
    ZolvaCameraCaptureReadToMemory(one, read.data(), 2, 2);
    EXPECT_EQ((std::vector<uint8_t>{3, 3, 3, 3, 4, 4, 4, 4, 7, 1, 1, 1, 2, 2, 2, 2}), read);

    // The sampler setting is null by now, so destroy must come from the sampler the capture was
    // made with, and for its own state alone.
    ZolvaCameraCaptureStop(one);
    EXPECT_EQ(std::vector<int>{1}, s_Sampling.destroyed);
    ZolvaCameraCaptureStop(two);
    EXPECT_EQ((std::vector<int>{1, 2}), s_Sampling.destroyed);
}
