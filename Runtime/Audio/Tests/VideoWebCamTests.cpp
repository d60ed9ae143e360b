/*
 * Exercises webcam textures against scripted and simulated cameras, covering device naming and
 * lookup, playback, frame delivery and release. The fixture swaps in a device layer with no
 * cameras, so each test sees just the devices it adds. A test starts a texture with Play, fetches
 * the capture this created, posts a frame to it and runs the main queue. UpdateAllVideoTextures
 * then makes the texture notice the frame, while GetFrameBuffer reads its pixels. The scripted
 * devices and the device layer are shared between tests, so both are put back after each one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Platform/CameraKit/CameraCapture.h"
#include "Platform/CameraKit/SimulatedVideoDevices.h"
#include "Runtime/Audio/Video/WebCamTexture.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

namespace
{
// Pixels of a width × height frame, top row first: each pixel's four bytes hold seed + its index.
std::vector<uint8_t> Frame(int width, int height, uint8_t seed)
{
    // The casts widen before multiplying, so the product is formed in size_t rather than int.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    // Dividing by 4 gives the pixel index, so a pixel's four bytes are equal: with seed 10, pixel
    // 3 is 0x0D0D0D0D. The sum wraps at 256, so values repeat in frames of more than 256 pixels.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(seed + i / 4);
    return pixels;
}

class WebCamTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        CameraKitScript::Reset();
        // A machine without cameras, whatever this one has.
        SetVideoDeviceLayer(&m_NoCameras);
    }
    void TearDown() override
    {
        TextureTest::TearDown();
        // The layer was set to a member of this fixture, so the pointer must be dropped before the
        // fixture is destroyed.
        SetVideoDeviceLayer(nullptr);
        CameraKitScript::Reset();
    }

    WebCamTexture* MakeWebCam() { return Make<WebCamTexture>(kWebCamTextureClassID); }

    // Delivers a frame of the texture's capture through the main queue.
    void Deliver(void* capture, int width, int height, uint8_t seed)
    {
        CameraKitScript::PostFrame(capture, width, height, Frame(width, height, seed), false);
        // A posted frame waits in the queue; running it here makes delivery happen at a known
        // point in the test, on the test's own thread.
        CameraKitScript::RunMainQueue();
    }

    // Built from an empty device list.
    SimulatedVideoDevices m_NoCameras{{}};
};

TEST_F(WebCamTextureTest, RegistrationAndDefaults)
{
    const ClassRecord* record = Object::GetClassRecord(kWebCamTextureClassID);
    ASSERT_NE(nullptr, record);
    // The recorded base is Texture, although the C++ class derives from BaseVideoTexture.
    EXPECT_EQ(kTextureClassID, record->base->classID);
    EXPECT_FALSE(record->isAbstract);
    WebCamTexture* texture = MakeWebCam();
    EXPECT_EQ(kWebCamTextureClassID, texture->GetClassIDVirtual());
    EXPECT_EQ(kTexFormatBGRA32, texture->GetFrameFormat());
    EXPECT_FALSE(texture->IsCaptureCreated());
    EXPECT_EQ(0, texture->GetRotationAngle());
    EXPECT_FALSE(texture->IsVerticallyFlipped());
    EXPECT_EQ(nullptr, texture->GetFrameBuffer());
}

TEST_F(WebCamTextureTest, RepeatedDeviceNamesGetANumber)
{
    // A list of names as the cameras report them and the names expected after enumeration. In the
    // second case the third device finds both "Cam" and the genuine "Cam 1" taken, so it becomes
    // "Cam 2".
    struct Case
    {
        std::vector<std::string> reported;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {{"Cam", "Cam", "Cam", "Other"}, {"Cam", "Cam 1", "Cam 2", "Other"}},
        {{"Cam", "Cam 1", "Cam"}, {"Cam", "Cam 1", "Cam 2"}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        CameraKitScript::Reset();
        for (size_t i = 0; i < c.reported.size(); ++i)
            CameraKitScript::AddDevice(c.reported[i].c_str(), i == 1);
        std::vector<std::string> listed;
        for (const WebCamDevice& device : EnumerateWebCamDevices())
            listed.push_back(device.name);
        EXPECT_EQ(c.listed, listed);
    }
    CameraKitScript::Reset();
    CameraKitScript::AddDevice("Back", false);
    CameraKitScript::AddDevice("Front", true);
    const std::vector<WebCamDevice> devices = EnumerateWebCamDevices();
    // Stops the test here when the count differs, since the next lines index the list.
    ASSERT_EQ(2u, devices.size());
    EXPECT_FALSE(devices[0].frontFacing);
    EXPECT_TRUE(devices[1].frontFacing);
}

TEST_F(WebCamTextureTest, FindWebCamDevice)
{
    const std::string noWebcam = "No available webcams are found. Either there is no webcam connected, or they are all in use by "
                                 "other applications (like Skype).";
    {
        // Each LogCapture has its own scope, so the error logged here can't reach the later check
        // that successful lookups log nothing.
        LogCapture log;
        EXPECT_EQ(-1, FindWebCamDevice(""));
        EXPECT_NE(std::string::npos, log.Text().find(noWebcam)) << log.Text();
    }
    CameraKitScript::AddDevice("Cam", false);
    CameraKitScript::AddDevice("Cam", true);
    {
        LogCapture log;
        EXPECT_EQ(0, FindWebCamDevice(""));
        EXPECT_EQ(1, FindWebCamDevice("Cam 1"));
        EXPECT_TRUE(log.Text().empty()) << log.Text();
        // Names match exactly, case included. This lookup comes after the empty-log check because
        // it logs an error itself.
        EXPECT_EQ(-1, FindWebCamDevice("cam"));
        EXPECT_NE(std::string::npos, log.Text().find("Cannot find webcam device cam.")) << log.Text();
    }
}

TEST_F(WebCamTextureTest, PlayWithoutACameraStillReportsPlaying)
{
    WebCamTexture* texture = MakeWebCam();
    LogCapture log;
    texture->Play();
    EXPECT_TRUE(texture->IsPlaying());
    EXPECT_FALSE(texture->IsCaptureCreated());
    // StartCapture clears the flag before it looks for a device, so it is false even though no
    // camera was found.
    EXPECT_FALSE(texture->UsesFrameBuffer());
    EXPECT_NE(std::string::npos, log.Text().find("No available webcams are found.")) << log.Text();

    // The last argument makes the device refuse to open: it is listed and found, but no capture
    // comes of it. Play still ends with the texture playing, because it sets that state after the
    // failed start.
    CameraKitScript::AddDevice("Broken", false, false);
    WebCamTexture* refused = MakeWebCam();
    refused->Play();
    EXPECT_TRUE(refused->IsPlaying());
    EXPECT_FALSE(refused->IsCaptureCreated());
    EXPECT_EQ(0, CameraKitScript::GetLiveCaptureCount());
}

TEST_F(WebCamTextureTest, CaptureFramesUpdateTheTextureAndAreReadOncePerFrame)
{
    CameraKitScript::AddDevice("Back", false);
    CameraKitScript::AddDevice("Front", true);
    WebCamTexture* texture = MakeWebCam();
    texture->SetDevice("Front");
    texture->SetRequestedWidth(640);
    texture->SetRequestedHeight(480);
    texture->SetRequestedFrameRate(29.7f);
    texture->Play();
    ASSERT_TRUE(texture->IsCaptureCreated());
    ASSERT_EQ(1, CameraKitScript::GetLiveCaptureCount());

    void* capture = CameraKitScript::GetLiveCapture(0);
    ASSERT_NE(nullptr, capture);
    // Device index 1 is "Front"; the frame rate 29.7 is truncated to 29, not rounded to 30.
    EXPECT_EQ((std::vector<int32_t>{1, 640, 480, 29}), CameraKitScript::GetInitParameters(capture));
    EXPECT_TRUE(CameraKitScript::IsRunning(capture));
    EXPECT_EQ(90, texture->GetRotationAngle());

    Deliver(capture, 3, 2, 10);
    // Clears the recorded device calls, so that the single SetTextureParams call checked below is
    // the one made by UpdateFrame.
    device.Reset();
    BaseVideoTexture::UpdateAllVideoTextures();
    EXPECT_TRUE(texture->IsUpdatedThisFrame());
    EXPECT_EQ(3, texture->GetDataWidth());
    EXPECT_EQ(2, texture->GetDataHeight());
    EXPECT_EQ(3, texture->GetTextureWidth());
    EXPECT_EQ(2, texture->GetPaddedHeight());
    ASSERT_EQ(1u, device.params.size());
    EXPECT_EQ(texture->GetTextureID(), device.params[0].texture);
    EXPECT_EQ(0, device.params[0].colorSpace);
    // The pass clears the updated flag first, and with no frame delivered since the last pass
    // nothing sets it again.
    BaseVideoTexture::UpdateAllVideoTextures();
    EXPECT_FALSE(texture->IsUpdatedThisFrame()) << "no new frame";

    uint32_t* pixels = texture->GetFrameBuffer();
    ASSERT_NE(nullptr, pixels);
    // Bottom row first: the first pixel read is the first of the frame's last row (index 3).
    EXPECT_EQ(0x0D0D0D0Du, pixels[0]);
    // The second row read is the frame's top row, which starts at index 0: 10 + 0 = 0x0A.
    EXPECT_EQ(0x0A0A0A0Au, pixels[3]);
    // Zero serves as a marker: a second read from the camera would overwrite it with 0x0D0D0D0D.
    pixels[0] = 0;
    EXPECT_EQ(pixels, texture->GetFrameBuffer());
    EXPECT_EQ(0u, pixels[0]) << "read again within one frame";

    // No update pass is needed before reading, as delivery alone marks the pixels unread. Index 3
    // with seed 20 gives 23, or 0x17.
    Deliver(capture, 3, 2, 20);
    EXPECT_EQ(pixels, texture->GetFrameBuffer()) << "same size keeps the buffer";
    EXPECT_EQ(0x17171717u, pixels[0]);

    Deliver(capture, 4, 4, 40);
    uint32_t* resized = texture->GetFrameBuffer();
    ASSERT_NE(nullptr, resized);
    EXPECT_EQ(4, texture->GetTextureWidth());
    EXPECT_EQ(4, texture->GetPaddedHeight());
    // In a 4 × 4 frame the last row starts at index 12, so 40 + 12 = 52 = 0x34. The last pixel
    // read ends the top row, index 3: 43 = 0x2B.
    EXPECT_EQ(0x34343434u, resized[0]);
    EXPECT_EQ(0x2B2B2B2Bu, resized[15]);

    texture->Stop();
    EXPECT_FALSE(texture->IsCaptureCreated());
    EXPECT_FALSE(texture->IsPlaying());
    EXPECT_EQ(0, CameraKitScript::GetLiveCaptureCount());
    EXPECT_EQ(nullptr, texture->GetFrameBuffer());

    // Stop released the old capture, so Play opens another and its pointer has to be fetched
    // again. Index 2 with seed 60 gives 62 = 0x3E.
    texture->Play();
    capture = CameraKitScript::GetLiveCapture(0);
    ASSERT_NE(nullptr, capture);
    Deliver(capture, 2, 2, 60);
    uint32_t* fresh = texture->GetFrameBuffer();
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(0x3E3E3E3Eu, fresh[0]);
}

TEST_F(WebCamTextureTest, AMachineCameraFillsTheTextureWithItsPicture)
{
    SimulatedVideoDevices::Device bars;
    bars.name = "Bars";
    SimulatedVideoDevices camera({bars});
    SetVideoDeviceLayer(&camera);
    WebCamTexture* texture = MakeWebCam();
    texture->SetRequestedWidth(640);
    texture->SetRequestedFrameRate(30.0f);
    texture->Play();
    ASSERT_TRUE(texture->IsCaptureCreated());
    // This camera delivers in its own time, so the loop polls. The ten-second limit turns a camera
    // that delivers nothing into a failed assertion instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!texture->IsUpdatedThisFrame() && std::chrono::steady_clock::now() < deadline)
    {
        // The queue runs before the update pass so that a frame delivered here is seen in the same
        // turn. The next pass would clear the flag, so the loop tests it right after.
        CameraKitScript::RunMainQueue();
        BaseVideoTexture::UpdateAllVideoTextures();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(texture->IsUpdatedThisFrame());
    EXPECT_EQ(640, texture->GetDataWidth());
    EXPECT_EQ(480, texture->GetDataHeight());
    const uint32_t* pixels = texture->GetFrameBuffer();
    ASSERT_NE(nullptr, pixels);
    // Red, green, blue and white bars, whatever column they have moved to; BGRA in memory.
    for (const auto& [x, colour] : {std::pair<int, uint32_t>{100, 0xFFFF0000u}, {260, 0xFF00FF00u}, {420, 0xFF0000FFu}, {580, 0xFFFFFFFFu}})
    {
        // The sample columns lie 160 pixels apart, a quarter of the 640-pixel width, so each falls
        // in a different bar.
        const uint32_t pixel = pixels[x];
        // Compares channel by channel, since a small difference in one byte would be a large one
        // in the whole 32-bit value.
        for (int shift : {0, 8, 16, 24})
            EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((colour >> shift) & 0xFF), 3) << "x " << x;
    }
    texture->Stop();
    EXPECT_EQ(0, camera.openCount());
}

TEST_F(WebCamTextureTest, PauseStopsFramesAndDestructionReleasesTheCapture)
{
    CameraKitScript::AddDevice("Cam", false);
    WebCamTexture* texture = MakeWebCam();
    texture->Play();
    void* capture = CameraKitScript::GetLiveCapture(0);
    ASSERT_NE(nullptr, capture);
    BaseVideoTexture::PauseAllVideoTextures();
    EXPECT_FALSE(texture->IsPlaying());
    EXPECT_FALSE(CameraKitScript::IsRunning(capture));
    Deliver(capture, 2, 2, 1);
    // The capture survives a pause, so this restarts the same one; the frame posted in between
    // must not show up in the next pass.
    texture->Play();
    BaseVideoTexture::UpdateAllVideoTextures();
    EXPECT_FALSE(texture->IsUpdatedThisFrame()) << "a frame posted while paused is dropped";

    // The texture is destroyed without a Stop, so its destructor has to release the capture.
    DestroySingleObject(texture);
    EXPECT_EQ(0, CameraKitScript::GetLiveCaptureCount());
}
} // namespace
