/*
 * Drives a VideoPlayer against small generated movies while the tests, not real time, decide what
 * the media clock says. The fixture installs the fake clock, writes a movie file, starts the app
 * and creates the player; a test then loads a URL, turns the run loop until loading ends, and
 * moves the clock to make frames fall due. Loading ends on real time, so waits sleep between
 * turns, while playback moves with s_VideoPlayerClock alone. Results are read from returned
 * textures, the recording delegate, the console text and the counters of MediaKitScript.
 */
#include "Classes/Tests/ShellTestSupport.h"

#include <GLES2/gl2ext.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "Classes/Video/VideoPlayer.h"
#include "Platform/Foundation/Tests/LoopbackHttpServer.h"
#include "Platform/Media/MediaAssetReader.h"
#include "Platform/Media/MediaAudioSession.h"
#include "Platform/Media/MediaPlayer.h"
#include "Platform/Media/Tests/MovieFixture.h"

namespace
{
// Seconds, shared by the whole file because the clock source is a plain function pointer and can
// carry no state. SetUp puts it back to 50, so tests step it with += or from a saved start.
double s_VideoPlayerClock = 0;

double VideoPlayerTestClock()
{
    return s_VideoPlayerClock;
}

// Counts callbacks instead of noting that they came, so a test can tell one call from two.
class RecordingVideoDelegate : public VideoPlayerDelegate
{
public:
    int ready = 0;
    int finished = 0;
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override { ++finished; }
};

// The movie texture's pixels turned back into BGRA, rows in upload order.
std::vector<uint8_t> ReadMovieTextureBGRA(GLuint texture, int width, int height)
{
    // A texture is read back here by attaching it to a temporary framebuffer, since OpenGL ES 2
    // has no call that reads a texture directly. Binding 0 afterwards drops whatever framebuffer
    // the caller had bound.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    // Swapping bytes 0 and 2 turns RGBA into BGRA: a pixel read as (30, 20, 10, 255) becomes (10,
    // 20, 30, 255). Green and alpha stay where they are.
    for (size_t i = 0; i < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

class VideoPlayerTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The clock gets its value before it becomes the source, and both precede the player's
        // creation, so the player sees no other time.
        s_VideoPlayerClock = 50;
        MediaClockSetSource(&VideoPlayerTestClock);
        MediaKitScript::Reset();
        moviePath = MovieFixturePath("video.mkv");
        ASSERT_TRUE(WriteMovieFixture(moviePath, movie));
        LaunchAndStart();
        player = VideoPlayer::Create();
        player->delegate = delegate;
    }
    void TearDown() override
    {
        // The player goes first, while the fake clock is still installed and the movie file still
        // exists.
        player.reset();
        MediaClockSetSource(nullptr);
        MediaKitScript::Reset();
        std::remove(moviePath.c_str());
        for (const std::string& path : extraPaths)
            std::remove(path.c_str());
        ShellTest::TearDown();
    }

    // Turns the run loop until the player is ready or the loading worker has long finished.
    bool TurnUntilReady()
    {
        for (int i = 0; i < 2000 && !player->readyToPlay(); ++i)
        {
            // Sleeping gives the loading worker real time to finish; the media clock stands still
            // here, so a movie does not advance while a test waits.
            RunRefreshes(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return player->readyToPlay();
    }
    void LoadAndWait(const std::string& url)
    {
        ASSERT_TRUE(player->loadVideo(url));
        ASSERT_TRUE(TurnUntilReady()) << ConsoleText();
    }
    std::string WriteExtraMovie(const MovieFixture& fixture)
    {
        const std::string path = MovieFixturePath("extra.mkv");
        // The path is noted before the write, so TearDown removes the file even when writing
        // fails. EXPECT is used because the ASSERT macros cannot stand in a function that returns
        // a value.
        extraPaths.push_back(path);
        EXPECT_TRUE(WriteMovieFixture(path, fixture));
        return path;
    }

    // 3 seconds at 10 frames a second, with an audio track.
    MovieFixture movie{4, 2, 10, 30, true};
    std::string moviePath;
    std::vector<std::string> extraPaths;
    std::shared_ptr<RecordingVideoDelegate> delegate = std::make_shared<RecordingVideoDelegate>();
    std::shared_ptr<VideoPlayer> player;
};
} // namespace

TEST_F(VideoPlayerTest, StreamedMoviePlaysInAViewButMakesNoTextures)
{
    // The server hands out the same bytes as the file on disk, so the two URLs differ in how they
    // are reached and not in content.
    std::ifstream file(moviePath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    LoopbackHttpServer server({{200, bytes, {{"Content-Type", "video/x-matroska"}}}}, 8);
    const std::string url = server.Url("/movie.mkv");
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(url));
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture("file://" + moviePath));

    LoadAndWait(url);
    EXPECT_EQ(1, delegate->ready);
    VideoPlayerView view;
    ASSERT_TRUE(player->playToView(&view));
    EXPECT_EQ(player->player(), view.player());
    EXPECT_TRUE(player->isPlaying());

    // Emptied so that the exact comparison below sees just what playToTexture prints.
    ConsoleText().clear();
    // True is returned although no reader can be made: the result speaks for playback, and a
    // missing texture shows up later as 0 from curFrameTexture.
    ASSERT_TRUE(player->playToTexture());
    EXPECT_EQ("[prepareReader]Error: non-file url. no video to texture.\n", ConsoleText());
    s_VideoPlayerClock += 0.5;
    EXPECT_EQ(0u, player->curFrameTexture());
    EXPECT_TRUE(player->isPlaying()) << "picture and sound still play in the player";
}

TEST_F(VideoPlayerTest, TexturesHoldTheFrameDueAtEachClockTime)
{
    LoadAndWait("file://" + moviePath);
    EXPECT_EQ(4, player->videoSize().width);
    ASSERT_TRUE(player->playToTexture());
    // Each call shows the first frame whose time lies after the player's clock.
    struct Row
    {
        double clock;
        int frame;
    };
    // Frame n is due at n / 10 seconds. At 0.42 the next one is frame 5 at 0.5; at 1.0 frame 10 is
    // no longer later than the clock, so frame 11 shows. The last frame, 29, lies at 2.9, so 2.95
    // finds none, and frame 0 in the table stands for that case.
    const Row rows[] = {{0.0, 1}, {0.05, 1}, {0.15, 2}, {0.42, 5}, {1.0, 11}, {2.95, 0}};
    const double start = s_VideoPlayerClock;
    for (const Row& row : rows)
    {
        s_VideoPlayerClock = start + row.clock;
        const uint64_t texture = player->curFrameTexture();
        if (row.frame == 0)
        {
            EXPECT_EQ(0u, texture) << "the frames ran out at " << row.clock;
            continue;
        }
        ASSERT_NE(0u, texture) << row.clock;
        EXPECT_EQ(MovieFixturePixels(movie, row.frame), ReadMovieTextureBGRA(GLuint(texture), 4, 2)) << row.clock;
        EXPECT_EQ(4, player->videoSize().width);
        EXPECT_EQ(2, player->videoSize().height);
    }
}

TEST_F(VideoPlayerTest, SamePlayerTimeAnswersTheSameTextureWithoutDecoding)
{
    LoadAndWait("file://" + moviePath);
    ASSERT_TRUE(player->playToTexture());
    s_VideoPlayerClock += 0.2;
    const uint64_t first = player->curFrameTexture();
    ASSERT_NE(0u, first);
    // Taken after the first texture, because reaching it may decode several frames; only later
    // decoding is measured.
    const uint64_t decoded = MediaKitScript::DecodedFrameCount();
    EXPECT_EQ(first, player->curFrameTexture());
    EXPECT_EQ(first, player->curFrameTexture());
    EXPECT_EQ(decoded, MediaKitScript::DecodedFrameCount());
    // A tenth of a second is one frame interval at 10 frames a second, so exactly one more frame
    // is decoded.
    s_VideoPlayerClock += 0.1;
    EXPECT_NE(0u, player->curFrameTexture());
    EXPECT_EQ(decoded + 1, MediaKitScript::DecodedFrameCount());
}

TEST_F(VideoPlayerTest, SeeksToWholeSeconds)
{
    LoadAndWait("file://" + moviePath);
    ASSERT_TRUE(player->playToTexture());
    player->pause();
    // Requests round to the nearest second, and the half in 2.5 goes up to 3, where rounding to
    // even would give 2. The order also covers seeking backwards.
    const std::pair<float, double> seeks[] = {{1.7f, 2.0}, {1.2f, 1.0}, {0.4f, 0.0}, {2.5f, 3.0}};
    for (const auto& [request, expected] : seeks)
    {
        player->seekTo(request);
        EXPECT_DOUBLE_EQ(expected, MediaTimeGetSeconds(player->player()->currentTime())) << request;
    }
    player->rewind();
    EXPECT_DOUBLE_EQ(0.0, MediaTimeGetSeconds(player->player()->currentTime()));
}

TEST_F(VideoPlayerTest, DurationIsZeroUntilReadyAndASecondLoadReplacesTheItem)
{
    ASSERT_TRUE(player->loadVideo("file://" + moviePath));
    // No run loop turn has happened since loadVideo, so the item is not ready: the duration is 0,
    // and playing and volume changes are refused.
    EXPECT_EQ(0.0f, player->durationSeconds());
    EXPECT_FALSE(player->playToTexture());
    EXPECT_FALSE(player->setAudioVolume(0.5f));
    ASSERT_TRUE(TurnUntilReady());
    EXPECT_FLOAT_EQ(3.0f, player->durationSeconds());
    const std::shared_ptr<MediaPlayer> firstPlayer = player->player();
    // Holding the old item keeps it alive after the player drops it, so its observer count can
    // still be read below.
    const std::shared_ptr<MediaPlayerItem> firstItem = player->playerItem();

    MovieFixture shorter{6, 4, 10, 10, false};
    ASSERT_TRUE(player->loadVideo("file://" + WriteExtraMovie(shorter)));
    // This wait looks for a changed item, since readiness alone would not tell the second load
    // from the first.
    for (int i = 0; i < 2000 && player->playerItem() == firstItem; ++i)
    {
        RunRefreshes(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    RunRefreshes(2);
    EXPECT_EQ(firstPlayer, player->player()) << "the player is kept";
    ASSERT_NE(firstItem, player->playerItem());
    EXPECT_EQ(player->playerItem(), player->player()->currentItem());
    // 10 frames at 10 a second last one second, against three for the first movie.
    EXPECT_FLOAT_EQ(1.0f, player->durationSeconds());
    EXPECT_EQ(6, player->videoSize().width);
    EXPECT_EQ(0u, firstItem->observerCount()) << "the old item is no longer observed";
    // A malformed URL is refused at once, whereas a well-formed one to a missing file is accepted
    // and fails later, as FailedLoadsAreReported shows.
    EXPECT_FALSE(player->loadVideo("not a url"));
}

TEST_F(VideoPlayerTest, VolumeMixesOneEntryPerAudioTrack)
{
    LoadAndWait("file://" + moviePath);
    ASSERT_TRUE(player->setAudioVolume(0.25f));
    const MediaAudioMix* mix = player->playerItem()->audioMix();
    ASSERT_NE(nullptr, mix);
    ASSERT_EQ(1u, mix->inputParameters.size());
    EXPECT_EQ(2, mix->inputParameters[0].trackID);
    EXPECT_FLOAT_EQ(0.25f, mix->inputParameters[0].volume);
    // The volume holds from time zero, so it covers the whole track.
    EXPECT_EQ(0, MediaTimeCompare(kMediaTimeZero, mix->inputParameters[0].time));

    auto silent = VideoPlayer::Create();
    ASSERT_TRUE(silent->loadVideo("file://" + WriteExtraMovie({4, 2, 10, 5, false})));
    // TurnUntilReady watches the fixture's player, so this second player needs its own loop.
    for (int i = 0; i < 2000 && !silent->readyToPlay(); ++i)
    {
        RunRefreshes(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Without audio tracks the call still succeeds and leaves a mix with no entries.
    ASSERT_TRUE(silent->setAudioVolume(1.0f));
    EXPECT_TRUE(silent->playerItem()->audioMix()->inputParameters.empty());
}

TEST_F(VideoPlayerTest, RouteChangeRestartsTheStoppedPlayerOnceAndALaterPauseHolds)
{
    LoadAndWait("file://" + moviePath);
    ASSERT_TRUE(player->playToTexture());
    EXPECT_TRUE(MediaAudioSession::shared().isActive());
    MediaKitScript::ChangeAudioRoute(true);
    EXPECT_FALSE(player->isPlaying()) << "the lost route stopped the player";
    s_VideoPlayerClock += 0.1;
    // Asking for a frame is what restarts the player, so the call matters here although its
    // texture is ignored.
    player->curFrameTexture();
    EXPECT_TRUE(player->isPlaying()) << "the next frame restarts it";
    player->pause();
    // Three more frame requests show that the restart is spent: a pause asked for by the caller is
    // not undone.
    for (int i = 0; i < 3; ++i)
    {
        s_VideoPlayerClock += 0.1;
        player->curFrameTexture();
    }
    EXPECT_FALSE(player->isPlaying()) << "the pause holds";
    player->resume();
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(VideoPlayerTest, PlayingToTheEndTellsTheDelegate)
{
    LoadAndWait("file://" + moviePath);
    VideoPlayerView view;
    ASSERT_TRUE(player->playToView(&view));
    // 2.9 seconds is short of the 3-second end; the next step reaches 3.1 and passes it, and one
    // callback is expected.
    s_VideoPlayerClock += 2.9;
    RunRefreshes(1);
    EXPECT_EQ(0, delegate->finished);
    s_VideoPlayerClock += 0.2;
    RunRefreshes(1);
    EXPECT_EQ(1, delegate->finished);
    EXPECT_FALSE(player->isPlaying());
    player->unloadPlayer();
    EXPECT_FALSE(player->readyToPlay());
    EXPECT_EQ(0.0f, player->durationSeconds());
    EXPECT_EQ(nullptr, player->player());
}

TEST_F(VideoPlayerTest, ReaderSetUpFailuresAreReportedAndLeaveNoTextures)
{
    LoadAndWait("file://" + moviePath);
    struct Row
    {
        bool readerFails;
        bool outputsRefused;
        const char* report;
    };
    const Row rows[] = {
        {true, false, "[prepareReader]Error: Cannot Open\nThe reader could not be made.\n"},
        {false, true, "[prepareReader]Error: canAddOutput returned false\n"},
    };
    for (const Row& row : rows)
    {
        // Both switches are set for each row, so the second row also turns the first row's failure
        // off again.
        MediaKitScript::SetAssetReaderCreationFails(row.readerFails);
        MediaKitScript::SetAssetReaderRefusesOutputs(row.outputsRefused);
        ConsoleText().clear();
        ASSERT_TRUE(player->playToTexture());
        EXPECT_EQ(row.report, ConsoleText());
        // Frames would be due by this time, so the 0 comes from the failed reader and not from an
        // early clock.
        s_VideoPlayerClock += 0.3;
        EXPECT_EQ(0u, player->curFrameTexture()) << row.report;
    }
}

TEST_F(VideoPlayerTest, FailedLoadsAreReported)
{
    // Loading starts successfully even for a missing file; the failure arrives through the run
    // loop, so the loop below waits for its console line.
    ASSERT_TRUE(player->loadVideo("file:///nonexistent/movie.mkv"));
    for (int i = 0; i < 2000 && ConsoleText().find("prepareAsset") == std::string::npos; ++i)
    {
        RunRefreshes(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(std::string::npos, ConsoleText().find("[prepareAsset]Error: The operation could not be completed\n")) << ConsoleText();
    EXPECT_FALSE(player->readyToPlay());
    EXPECT_FALSE(player->playToTexture());
}
