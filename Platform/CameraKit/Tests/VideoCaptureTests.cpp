/*
 * Tests the camera code from pixel conversion up to the exported capture functions, with simulated
 * devices in place of hardware. The plain tests feed hand-made YUYV rows, a JPEG encoded on the
 * spot and tables of format offers straight to the functions under test. The fixture tests install
 * a SimulatedVideoDevices layer, drive the ZolvaCameraCapture calls, and count frames by running
 * the scripted main queue themselves. Log lines and the frame count live in file-scope variables,
 * so SetUp and the tests clear them before relying on them. Captures that were created are stopped
 * inside the test body, because the simulated devices are locals there.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "Platform/CameraKit/CameraCapture.h"
#include "Platform/CameraKit/CameraCaptureController.h"
#include "Platform/CameraKit/PixelConversion.h"
#include "Platform/CameraKit/SimulatedVideoDevices.h"
#include "Platform/CameraKit/VideoCapture.h"
#include "Platform/Foundation/DeviceLog.h"

namespace
{
// Lines seen by RecordLog since the last clear. Tests clear it before the call they examine, so a
// match cannot come from an earlier case.
std::vector<std::string> s_Log;

void RecordLog(const std::string& line)
{
    s_Log.push_back(line);
}

// Matches a fragment anywhere in a recorded line, so an expectation can leave out the rest of the
// message. With nothing recorded the answer is false.
bool Logged(const std::string& part)
{
    for (const std::string& line : s_Log)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// B, G, R of pixel x of a BGRA image's row, each within tolerance of the expected colour.
void ExpectColour(const std::vector<uint8_t>& bgra, size_t pixel, int b, int g, int r, int tolerance)
{
    // Adds the pixel index to a failure message, since callers run this helper in loops over many
    // pixels.
    SCOPED_TRACE(testing::Message() << "pixel " << pixel);
    EXPECT_NEAR(bgra[pixel * 4 + 0], b, tolerance);
    EXPECT_NEAR(bgra[pixel * 4 + 1], g, tolerance);
    EXPECT_NEAR(bgra[pixel * 4 + 2], r, tolerance);
    // Alpha gets no tolerance: both source formats are opaque, so conversion has to write exactly
    // 255.
    EXPECT_EQ(bgra[pixel * 4 + 3], 255);
}

TEST(PixelConversionTest, YuyvBecomesBgraWithOddWidthsAndShortFramesRefused)
{
    // Studio-range codes of black, white, red, green and blue.
    struct Colour
    {
        // Luma and chroma as they stand in the frame, then the expected output in BGRA byte order.
        // In studio range luma runs from 16 to 235 and chroma is neutral at 128, so 235, 128, 128
        // has to stretch to full white: (235 - 16) * 255 / 219 = 255.
        uint8_t y, u, v;
        int b, g, r;
    };
    const Colour colours[] = {{16, 128, 128, 0, 0, 0},
                              {235, 128, 128, 255, 255, 255},
                              {81, 90, 240, 0, 0, 255},
                              {145, 54, 34, 0, 255, 0},
                              {41, 240, 110, 255, 0, 0}};
    for (const Colour& c : colours)
    {
        SCOPED_TRACE(testing::Message() << "Y " << int(c.y) << " U " << int(c.u) << " V " << int(c.v));
        // Three pixels a row (an odd width): two pairs, 8 bytes, in rows of 10 with padding.
        std::vector<uint8_t> source(20, 0xEE);
        // Fills bytes 0 to 7 and 10 to 17 and leaves 0xEE in 8, 9, 18 and 19. A converter that
        // ignored the stride would start the second row at byte 8 and turn the padding into wrong
        // colours.
        for (int row = 0; row < 2; ++row)
            for (int pair = 0; pair < 2; ++pair)
            {
                uint8_t* bytes = source.data() + row * 10 + pair * 4;
                bytes[0] = c.y;
                bytes[1] = c.u;
                bytes[2] = pair == 1 ? 0 : c.y; // the odd width never shows the fourth pixel
                bytes[3] = c.v;
            }
        std::vector<uint8_t> bgra(3 * 2 * 4, 0);
        // Width 3, height 2, stride 10. The output is packed without padding, 3 * 4 = 12 bytes a
        // row, so the six pixels can be checked by a running index.
        ASSERT_TRUE(ConvertYuyvToBgra(source.data(), source.size(), 3, 2, 10, bgra.data()));
        for (size_t pixel = 0; pixel < 6; ++pixel)
            ExpectColour(bgra, pixel, c.b, c.g, c.r, 2);
    }
    std::vector<uint8_t> bgra(3 * 2 * 4, 0);
    // One byte too few: with stride 10 the second row starts at byte 10 and needs 8 more, 18 in
    // all. The padding after the last row is not counted as needed.
    const std::vector<uint8_t> shortFrame(17, 16);
    EXPECT_FALSE(ConvertYuyvToBgra(shortFrame.data(), shortFrame.size(), 3, 2, 10, bgra.data()));
    // Three pixels take two pairs, 8 bytes, so a stride of 6 would make rows overlap. The length
    // alone would pass here, 6 + 8 = 14 of 17 bytes, so the refusal has to come from the stride.
    EXPECT_FALSE(ConvertYuyvToBgra(shortFrame.data(), shortFrame.size(), 3, 2, 6, bgra.data())) << "stride below a row";
}

// A JPEG of width × height: the left half red, the right half blue, as a camera's MJPEG frame.
std::vector<uint8_t> EncodeHalves(uint32_t width, uint32_t height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // With a null buffer and size zero, jpeg_mem_dest allocates the output itself and grows it as
    // needed. The final pointer and size are written by jpeg_finish_compress, and the memory is
    // then the caller's to free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // High quality keeps the two flat halves close to pure red and blue, so the decoding test can
    // use a tolerance of 12.
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One row serves the whole image, since the rows are identical. Green is never written and
    // stays at the zero the vector starts with.
    std::vector<uint8_t> row(width * 3);
    for (uint32_t x = 0; x < width; ++x)
    {
        // The division rounds down: at width 33, columns 0 to 15 are red and 16 to 32 blue.
        const bool left = x < width / 2;
        row[x * 3 + 0] = left ? 255 : 0;
        row[x * 3 + 2] = left ? 0 : 255;
    }
    while (info.next_scanline < height)
    {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Copied out before the free, as the library's buffer came from malloc and no vector can take
    // it over.
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// The same image without its Huffman tables, as many cameras send it.
std::vector<uint8_t> WithoutHuffmanTables(const std::vector<uint8_t>& jpeg)
{
    // The two bytes of the start-of-image marker have no length field, so they are copied before
    // the segment walk begins.
    std::vector<uint8_t> stripped(jpeg.begin(), jpeg.begin() + 2);
    size_t at = 2;
    // Walks the header segments up to the start-of-scan marker 0xDA. Compressed data follows that
    // one and has no segment lengths to step by.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA)
    {
        // The length is big-endian and counts its own two bytes but not the marker's two, so a
        // segment takes 2 + length bytes. Bytes 0x00 0x43 give 67, and the next marker is 69 bytes
        // further on.
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        // 0xC4 marks a Huffman table segment. Those are stepped over and the others are copied
        // whole, marker included.
        if (jpeg[at + 1] != 0xC4)
            stripped.insert(stripped.end(), jpeg.begin() + std::ptrdiff_t(at), jpeg.begin() + std::ptrdiff_t(at + 2 + length));
        at += 2 + length;
    }
    // The scan header, the compressed data and the end marker go over unchanged, so the image
    // itself still relies on the tables that were left out.
    stripped.insert(stripped.end(), jpeg.begin() + std::ptrdiff_t(at), jpeg.end());
    return stripped;
}

TEST(PixelConversionTest, MjpegFramesDecodeToBgraAndDamagedOnesAreRefused)
{
    // Both sizes are one more than a multiple of 16, so the last column and row fall into blocks
    // that are mostly padding. A decoder that handled only whole blocks would fail here.
    const uint32_t width = 33, height = 17;
    const std::vector<uint8_t> jpeg = EncodeHalves(width, height);
    const std::vector<uint8_t> bare = WithoutHuffmanTables(jpeg);
    // Makes sure that tables were really removed; otherwise the second pass below would repeat the
    // first one.
    ASSERT_LT(bare.size(), jpeg.size());
    for (const std::vector<uint8_t>* frame : {&jpeg, &bare})
    {
        std::vector<uint8_t> bgra(width * height * 4, 0);
        ASSERT_TRUE(DecodeMjpegToBgra(frame->data(), frame->size(), width, height, bgra.data()));
        // First, middle and last row, each read two pixels in from the left and right borders,
        // well away from the red and blue edge where compression blurs the colours.
        for (uint32_t row : {0u, height / 2, height - 1})
        {
            ExpectColour(bgra, row * width + 2, 0, 0, 255, 12);
            ExpectColour(bgra, row * width + width - 3, 255, 0, 0, 12);
        }
    }
    std::vector<uint8_t> bgra(width * height * 4, 0);
    // The header is judged apart from the data: half a file still starts as a JPEG, and a whole
    // one still has to match the size the caller made room for.
    EXPECT_FALSE(DecodeMjpegToBgra(jpeg.data(), jpeg.size() / 2, width, height, bgra.data())) << "truncated";
    EXPECT_FALSE(DecodeMjpegToBgra(jpeg.data(), jpeg.size(), width + 1, height, bgra.data())) << "another size";
    const std::vector<uint8_t> noise(300, 0x5A);
    EXPECT_FALSE(DecodeMjpegToBgra(noise.data(), noise.size(), width, height, bgra.data())) << "not a JPEG";
    EXPECT_FALSE(DecodeMjpegToBgra(jpeg.data(), 0, width, height, bgra.data())) << "empty";
}

// A range with a single rate, as a discrete interval gives: lowest and highest rate are equal, and
// so are the shortest and longest duration. Rate(30) is 30 to 30 frames per second at 1/30 second.
CaptureFrameRateRange Rate(int framesPerSecond)
{
    return {double(framesPerSecond), double(framesPerSecond), {1, framesPerSecond}, {1, framesPerSecond}};
}

TEST(VideoFormatChoiceTest, PresetsAndRatesChooseAmongTheOfferedFormats)
{
    constexpr uint32_t kH264 = 0x34363248;
    // 1280x720 is offered twice, in YUYV at 10 and in MJPEG at 30 and 40, so the cases for that
    // width show how the rate decides between formats.
    const std::vector<VideoFormatOffer> presets = {{kVideoFormatYuyv, 352, 288, {Rate(30)}},
                                                   {kVideoFormatYuyv, 640, 480, {Rate(30)}},
                                                   {kVideoFormatYuyv, 1280, 720, {Rate(10)}},
                                                   {kVideoFormatMjpeg, 1280, 720, {Rate(30), Rate(40)}},
                                                   {kVideoFormatYuyv, 1920, 1080, {Rate(5)}}};
    const std::vector<VideoFormatOffer> twoPresets = {{kVideoFormatMjpeg, 1920, 1080, {Rate(30)}},
                                                      {kVideoFormatMjpeg, 640, 480, {Rate(30)}}};
    // The H264 entry is the largest but cannot be converted, so the fallback to the largest size
    // has to pass it over and take 800x600.
    const std::vector<VideoFormatOffer> noPreset = {{kVideoFormatYuyv, 320, 240, {Rate(30)}},
                                                    {kVideoFormatYuyv, 800, 600, {Rate(20)}},
                                                    {kH264, 1920, 1080, {Rate(30)}}};
    // The durations run opposite to the rates: the shortest, 1/60, belongs to 60 frames per second
    // and the longest, 1/5, to 5.
    const std::vector<VideoFormatOffer> continuous = {
        {kVideoFormatYuyv, 640, 480, {{5.0, 60.0, {1, 60}, {1, 5}}}}};
    const std::vector<VideoFormatOffer> unusable = {{kH264, 640, 480, {Rate(30)}}};
    struct Case
    {
        const char* name;
        const std::vector<VideoFormatOffer>* offers;
        int width;
        float rate;
        uint32_t format, chosenWidth, chosenHeight, numerator, denominator;
        bool presetMissed;
    };
    // Width picks the size first, then the rate picks the format. For 496, both 352 and 640 are
    // 144 away and the smaller wins. For 1280 at 36, MJPEG's 40 is 4 away, its 30 is 6 away and
    // YUYV's 10 is 26 away. At 20, YUYV's 10 and MJPEG's 30 are both 10 away, and YUYV wins.
    const Case cases[] = {
        {"800 is nearest 640", &presets, 800, 30, kVideoFormatYuyv, 640, 480, 1, 30, false},
        {"996 is nearest 1280", &presets, 996, 30, kVideoFormatMjpeg, 1280, 720, 1, 30, false},
        {"496 ties: the smaller", &presets, 496, 30, kVideoFormatYuyv, 352, 288, 1, 30, false},
        {"YUYV's rate fits", &presets, 1280, 10, kVideoFormatYuyv, 1280, 720, 1, 10, false},
        {"MJPEG's 40 is nearer 36", &presets, 1280, 36, kVideoFormatMjpeg, 1280, 720, 1, 40, false},
        {"no rate: the fastest", &presets, 1280, 0, kVideoFormatMjpeg, 1280, 720, 1, 40, false},
        {"equally far rates: YUYV", &presets, 1280, 20, kVideoFormatYuyv, 1280, 720, 1, 10, false},
        {"1280 between offered 640 and 1920", &twoPresets, 1280, 30, kVideoFormatMjpeg, 640, 480, 1, 30, false},
        {"no preset: the largest", &noPreset, 640, 30, kVideoFormatYuyv, 800, 600, 1, 20, true},
        {"inside a continuous range", &continuous, 640, 24, kVideoFormatYuyv, 640, 480, 1000, 24000, false},
        {"above a continuous range", &continuous, 640, 90, kVideoFormatYuyv, 640, 480, 1, 60, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Log.clear();
        // Observed only around the call, so that the check on the missed preset sees just what
        // ChooseVideoFormat logged.
        SetDeviceLogObserver(&RecordLog);
        const std::optional<VideoFormatChoice> choice = ChooseVideoFormat(*c.offers, c.width, c.rate);
        SetDeviceLogObserver(nullptr);
        ASSERT_TRUE(choice.has_value());
        EXPECT_EQ(choice->pixelFormat, c.format);
        EXPECT_EQ(choice->width, c.chosenWidth);
        EXPECT_EQ(choice->height, c.chosenHeight);
        EXPECT_EQ(choice->intervalNumerator, c.numerator);
        EXPECT_EQ(choice->intervalDenominator, c.denominator);
        // Compares both ways: the message has to appear when no preset fits and must be absent
        // when one does.
        EXPECT_EQ(Logged("Cannot pick capture preset"), c.presetMissed);
    }
    // Formats that cannot be converted count as no offers at all, so both calls end without a
    // choice.
    EXPECT_FALSE(ChooseVideoFormat(unusable, 640, 30).has_value());
    EXPECT_FALSE(ChooseVideoFormat({}, 640, 30).has_value());
}

std::vector<std::string> Enumerated()
{
    std::vector<std::string> names;
    // The exported function takes a callback and a context pointer, so the vector travels as the
    // context and the lambda captures nothing. Cameras found through the device layer are expected
    // to report front as 0.
    ZolvaCameraCaptureEnumerate(&names, [](void* context, const char* name, int front) {
        EXPECT_EQ(front, 0);
        static_cast<std::vector<std::string>*>(context)->push_back(name);
    });
    return names;
}

std::vector<uint8_t> s_Delivered;
int s_DeliveredCount = 0;

class MachineCameraTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CameraKitScript::Reset();
        s_Log.clear();
        s_DeliveredCount = 0;
        SetDeviceLogObserver(&RecordLog);
        ZolvaCameraCaptureSetFrameHandler([](void*, void*) { ++s_DeliveredCount; });
    }
    void TearDown() override
    {
        // The simulated devices are locals of the test body and are already destroyed when this
        // runs, so the pointer to them has to go before anything can use it.
        SetVideoDeviceLayer(nullptr);
        ZolvaCameraCaptureSetFrameHandler(nullptr);
        SetDeviceLogObserver(nullptr);
        ZolvaCameraCaptureSetAuthorizationQuery(nullptr);
        CameraKitScript::Reset();
    }

    // Runs the main queue until count frames have arrived or a few seconds have passed.
    bool waitForFrames(int count)
    {
        // The deadline keeps a broken stream from hanging the run. One pass of the queue may
        // deliver several frames, so the count can end above the one asked for.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (s_DeliveredCount < count && std::chrono::steady_clock::now() < deadline)
        {
            CameraKitScript::RunMainQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return s_DeliveredCount >= count;
    }
};

TEST_F(MachineCameraTest, EnumerationListsTheCaptureNodesInOrderAndScriptsReplaceThem)
{
    SimulatedVideoDevices none({});
    SetVideoDeviceLayer(&none);
    EXPECT_TRUE(Enumerated().empty()) << "no camera, no script";

    SimulatedVideoDevices::Device webcam;
    webcam.name = "HD Webcam";
    // Copies the webcam, name included, before switching capture off. If such a node were listed,
    // the name would show up three times instead of twice.
    SimulatedVideoDevices::Device metadata = webcam;
    metadata.capturesVideo = false;
    SimulatedVideoDevices::Device locked;
    locked.name = "Locked Camera";
    locked.openError = EACCES;
    SimulatedVideoDevices::Device second = webcam;
    SimulatedVideoDevices devices({webcam, metadata, locked, second});
    SetVideoDeviceLayer(&devices);
    // The node without capture and the one that fails to open are left out, and two cameras of the
    // same name both stay, in path order.
    EXPECT_EQ(Enumerated(), (std::vector<std::string>{"HD Webcam", "HD Webcam"}));
    // Listing opens each node to ask what it can do and has to close it again.
    EXPECT_EQ(devices.openCount(), 0);

    CameraKitScript::AddDevice("Scripted", true);
    std::vector<std::pair<std::string, int>> scripted;
    ZolvaCameraCaptureEnumerate(&scripted, [](void* context, const char* name, int front) {
        static_cast<std::vector<std::pair<std::string, int>>*>(context)->emplace_back(name, front);
    });
    EXPECT_EQ(scripted, (std::vector<std::pair<std::string, int>>{{"Scripted", 1}}));
}

TEST_F(MachineCameraTest, InitFailuresAreLoggedWithTheDeviceAndAnswerNull)
{
    SimulatedVideoDevices::Device busy;
    busy.name = "Busy Camera";
    // Lets the device open and list its formats, then fails when the format is set.
    busy.formatError = EBUSY;
    SimulatedVideoDevices::Device encoded;
    encoded.name = "Encoding Camera";
    encoded.offers = {{0x34363248, 640, 480, {Rate(30)}}};
    SimulatedVideoDevices::Device fine;
    fine.name = "Fine Camera";
    SimulatedVideoDevices devices({busy, encoded, fine});
    SetVideoDeviceLayer(&devices);
    struct Case
    {
        int index;
        const char* logged;
    };
    // Three devices have indices 0 to 2, so 3 and -1 lie outside the list. For those two only the
    // null answer is checked, not the log.
    const Case cases[] = {{0, "Camera \"Busy Camera\" (/dev/video0): setting the format failed: Device or resource busy"},
                          {1, "Camera \"Encoding Camera\" (/dev/video1) offers no usable format"},
                          {3, nullptr},
                          {-1, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        s_Log.clear();
        int user = 0;
        EXPECT_EQ(ZolvaCameraCaptureInit(c.index, 640, 480, 30, &user), nullptr);
        if (c.logged != nullptr)
            EXPECT_TRUE(Logged(c.logged)) << (s_Log.empty() ? "nothing logged" : s_Log.back());
        // A failed start-up must give its descriptor back, even when the device had been opened
        // before the failure.
        EXPECT_EQ(devices.openCount(), 0);
    }
    // Index 2 is the camera without a scripted error, so the null answer here comes from the
    // query's reply and not from the device.
    ZolvaCameraCaptureSetAuthorizationQuery([](int) { return 2; });
    EXPECT_EQ(ZolvaCameraCaptureInit(2, 640, 480, 30, nullptr), nullptr) << "camera refused";
    EXPECT_EQ(CameraKitScript::GetLiveCaptureCount(), 0);
}

TEST_F(MachineCameraTest, FramesStreamOnTheCaptureThreadAndArriveOnTheMainQueue)
{
    SimulatedVideoDevices::Device camera;
    camera.name = "Bars";
    SimulatedVideoDevices devices({camera});
    SetVideoDeviceLayer(&devices);
    int user = 0;
    void* capture = ZolvaCameraCaptureInit(0, 600, 400, 30, &user);
    ASSERT_NE(capture, nullptr);
    // Width 600 is no preset, so the nearest offered one, 640x480, is taken. The requested height
    // of 400 plays no part in the size.
    EXPECT_EQ(devices.pixelFormatSet(0), kVideoFormatYuyv);
    EXPECT_EQ(devices.widthSet(0), 640u);
    EXPECT_EQ(devices.intervalSet(0), (std::pair<uint32_t, uint32_t>(1, 30)));
    // Starts at 1 to prove that the call writes the zeros it reports before the first frame.
    uint32_t width = 1, height = 1;
    ZolvaCameraCaptureTextureSize(capture, &width, &height);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);

    ZolvaCameraCaptureStart(capture);
    EXPECT_TRUE(CameraKitScript::IsRunning(capture));
    // Starting maps the four buffers the stream asks for; the counts further down show that
    // pausing and stopping unmap them.
    EXPECT_EQ(devices.mappedCount(), 4);
    ASSERT_TRUE(waitForFrames(2));
    ZolvaCameraCaptureTextureSize(capture, &width, &height);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 480u);
    EXPECT_EQ(ZolvaCameraCaptureIsFlipped(capture), 0);
    std::vector<uint8_t> frame(640 * 480 * 4);
    ZolvaCameraCaptureReadToMemory(capture, frame.data(), 640, 480);
    // The bars move a column a frame: well inside each quarter the colour is known.
    for (size_t row : {size_t(0), size_t(479)})
    {
        const std::vector<uint8_t> line(frame.begin() + std::ptrdiff_t(row * 640 * 4), frame.begin() + std::ptrdiff_t((row + 1) * 640 * 4));
        // Each quarter is 160 columns wide and the samples lie 100 columns into theirs, at least
        // 59 from either edge. The bars can therefore move for dozens of frames before a sample
        // changes colour.
        ExpectColour(line, 100, 0, 0, 255, 3);
        ExpectColour(line, 260, 0, 255, 0, 3);
        ExpectColour(line, 420, 255, 0, 0, 3);
        ExpectColour(line, 580, 255, 255, 255, 3);
    }

    ZolvaCameraCapturePause(capture);
    EXPECT_FALSE(CameraKitScript::IsRunning(capture));
    EXPECT_EQ(devices.mappedCount(), 0);
    // Frames the capture thread had handed over before the pause may still wait in the queue.
    // Running it must drop them, so the count has to stay where it is.
    const int beforeResume = s_DeliveredCount;
    CameraKitScript::RunMainQueue();
    EXPECT_EQ(s_DeliveredCount, beforeResume) << "a paused capture delivers nothing";
    // Starting again after a pause has to ask for and map new buffers, since pausing let the old
    // ones go.
    ZolvaCameraCaptureStart(capture);
    ASSERT_TRUE(waitForFrames(beforeResume + 1));
    ZolvaCameraCaptureStop(capture);
    EXPECT_EQ(devices.openCount(), 0);
    EXPECT_EQ(devices.mappedCount(), 0);
    EXPECT_EQ(CameraKitScript::GetLiveCaptureCount(), 0);
    // Runs whatever was still queued for the stopped capture. Nothing is compared; the queued work
    // has to cope with the capture being gone.
    CameraKitScript::RunMainQueue();
}

TEST_F(MachineCameraTest, ACameraThatGoesOrRefusesToStreamIsLoggedAndLetGo)
{
    SimulatedVideoDevices::Device vanishing;
    vanishing.name = "Unplugged Camera";
    vanishing.framesBeforeVanishing = 3;
    SimulatedVideoDevices::Device refusing;
    refusing.name = "Refusing Camera";
    refusing.streamError = EBUSY;
    SimulatedVideoDevices devices({vanishing, refusing});
    SetVideoDeviceLayer(&devices);

    void* unplugged = ZolvaCameraCaptureInit(0, 640, 480, 30, nullptr);
    ASSERT_NE(unplugged, nullptr);
    ZolvaCameraCaptureStart(unplugged);
    ASSERT_TRUE(waitForFrames(1));
    const char* const gone = "Camera \"Unplugged Camera\" (/dev/video0) stopped capturing: No such device";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Logged(gone) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(Logged(gone));
    // Delivers what was queued before the device went, so that the count taken next is final. The
    // device gave at most three frames.
    CameraKitScript::RunMainQueue();
    const int delivered = s_DeliveredCount;
    EXPECT_LE(delivered, 3);
    // Spans two poll timeouts of 50 milliseconds, time enough for a capture thread that was still
    // alive to deliver something.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CameraKitScript::RunMainQueue();
    EXPECT_EQ(s_DeliveredCount, delivered) << "nothing after the device went";

    // Creating the capture succeeds because the scripted error concerns the start of streaming;
    // the failure shows only in the log and in IsRunning.
    void* refused = ZolvaCameraCaptureInit(1, 640, 480, 30, nullptr);
    ASSERT_NE(refused, nullptr);
    ZolvaCameraCaptureStart(refused);
    EXPECT_TRUE(Logged("Camera \"Refusing Camera\" (/dev/video1): starting the stream failed: Device or resource busy"));
    EXPECT_FALSE(CameraKitScript::IsRunning(refused));
    EXPECT_FALSE(CameraKitScript::IsRunning(unplugged));
    // The refused camera mapped four buffers too but released them when its start failed. The
    // unplugged one's thread has ended, yet its buffers stay until pausing or stopping joins that
    // thread.
    EXPECT_EQ(devices.mappedCount(), 4) << "the unplugged camera's buffers, until it stops";

    ZolvaCameraCaptureStop(unplugged);
    ZolvaCameraCaptureStop(refused);
    EXPECT_EQ(devices.openCount(), 0);
    EXPECT_EQ(devices.mappedCount(), 0);
}
} // namespace
