/*
 * Runs assets, readers, players and the movie controller against a small generated movie and a
 * hand-driven clock. Each test advances the clock itself and turns the run loop to deliver posted
 * work, so playback to the end takes no real waiting. Loading an asset does involve a worker,
 * which the fixture waits for. Observers are registered under the fixture's address and removed
 * before the locals they capture go away.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Media/MediaAssetReader.h"
#include "Platform/Media/MediaAudioSession.h"
#include "Platform/Media/MediaPlayer.h"
#include "Platform/Media/MoviePlayerController.h"
#include "Platform/Media/Tests/MovieFixture.h"
#include "Platform/UIKit/Tests/HeadlessRunLoop.h"

namespace
{
double s_MediaKitClock = 0;

double MediaKitTestClock()
{
    return s_MediaKitClock;
}

// Gives each test a fresh movie file, a clock at 100 and reset scripted behaviour, and undoes all
// three afterwards.
class MediaKitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A start other than zero shows that positions are measured from the moment of play, not
        // read straight off the clock.
        s_MediaKitClock = 100;
        MediaClockSetSource(&MediaKitTestClock);
        MediaKitScript::Reset();
        path = MovieFixturePath("kit.mkv");
        ASSERT_TRUE(WriteMovieFixture(path, fixture));
    }
    void TearDown() override
    {
        MediaClockSetSource(nullptr);
        MediaKitScript::Reset();
        std::remove(path.c_str());
    }

    // Loads the asset's keys and waits for the worker to finish.
    std::shared_ptr<MediaAsset> LoadedAsset(const std::string& url)
    {
        std::shared_ptr<MediaAsset> asset = MediaAsset::Create(url);
        // The callback writes to this local by reference, so the function must not return before
        // it has run. The flag is atomic because the load finishes on another thread.
        std::atomic<bool> done{false};
        asset->loadValuesAsynchronously({"tracks", "playable"}, [&done] { done = true; });
        while (!done)
            std::this_thread::yield();
        return asset;
    }

    // Five frames of 4x2 pixels at 10 frames a second, with sound: the 0.5 second duration that
    // the tests below expect.
    MovieFixture fixture{4, 2, 10, 5, true};
    std::string path;
    HeadlessRunLoop runLoop;
};
} // namespace

TEST_F(MediaKitTest, AssetLoadsTracksAndDuration)
{
    std::shared_ptr<MediaAsset> asset = LoadedAsset("file://" + path);
    EXPECT_EQ(MediaKeyStatus::kLoaded, asset->statusOfValueForKey("tracks"));
    EXPECT_TRUE(asset->isPlayable());
    EXPECT_DOUBLE_EQ(0.5, MediaTimeGetSeconds(asset->duration()));
    const std::vector<MediaAssetTrack> video = asset->tracksWithMediaType(MediaType::kVideo);
    ASSERT_EQ(1u, video.size());
    EXPECT_EQ(4, video[0].naturalWidth);
    EXPECT_EQ(2, video[0].naturalHeight);
    EXPECT_EQ(1u, asset->tracksWithMediaType(MediaType::kAudio).size());

    // A well-formed URL to a file that does not exist still gives an asset; the failure shows in
    // the key's status and its error.
    std::shared_ptr<MediaAsset> missing = LoadedAsset("file:///nonexistent/movie.mkv");
    std::shared_ptr<MediaError> error;
    EXPECT_EQ(MediaKeyStatus::kFailed, missing->statusOfValueForKey("tracks", &error));
    ASSERT_NE(nullptr, error);
    EXPECT_FALSE(error->localizedFailureReason.empty());
    EXPECT_EQ(nullptr, MediaAsset::Create("no url"));
}

TEST_F(MediaKitTest, ReaderDecodesEveryFrameExactlyWithItsTime)
{
    std::shared_ptr<MediaAsset> asset = LoadedAsset("file://" + path);
    std::shared_ptr<MediaError> error;
    std::unique_ptr<MediaAssetReader> reader = MediaAssetReader::Create(asset, &error);
    ASSERT_NE(nullptr, reader);
    auto output = MediaAssetReaderTrackOutput::Create(asset->tracksWithMediaType(MediaType::kVideo)[0], kVideoBufferPixelFormat32BGRA);
    ASSERT_TRUE(reader->canAddOutput(*output));
    reader->addOutput(output);
    reader->setTimeRange(kMediaTimeZero, asset->duration());
    ASSERT_TRUE(reader->startReading());
    // Outputs can be added only until reading starts.
    EXPECT_FALSE(reader->canAddOutput(*output));
    for (int n = 0; n < fixture.frameCount; ++n)
    {
        SampleBuffer* sample = output->copyNextSampleBuffer();
        ASSERT_NE(nullptr, sample) << n;
        // Frame n is shown at n / 10 seconds, so the five frames carry 0, 0.1, 0.2, 0.3 and 0.4.
        EXPECT_DOUBLE_EQ(n / 10.0, MediaTimeGetSeconds(SampleBufferGetPresentationTimeStamp(sample))) << n;
        PixelBuffer* image = SampleBufferGetImageBuffer(sample);
        ASSERT_EQ(4, PixelBufferGetWidth(image));
        ASSERT_EQ(2, PixelBufferGetHeight(image));
        // Byte equality can be asked for because the fixture's video codec is lossless.
        const std::vector<uint8_t> expected = MovieFixturePixels(fixture, n);
        EXPECT_EQ(expected, std::vector<uint8_t>(image->pixels, image->pixels + expected.size())) << n;
        // Each sample handed out by copyNextSampleBuffer is released by its caller.
        VideoBufferRelease(sample);
    }
    // Null alone does not tell the end from a failure; the reader's status does.
    EXPECT_EQ(nullptr, output->copyNextSampleBuffer());
    EXPECT_EQ(MediaAssetReaderStatus::kCompleted, reader->status());
}

TEST_F(MediaKitTest, ReadersFailAsTheyShould)
{
    std::shared_ptr<MediaAsset> asset = LoadedAsset("file://" + path);
    std::shared_ptr<MediaError> error;
    EXPECT_EQ(nullptr, MediaAssetReader::Create(MediaAsset::Create("http://127.0.0.1:9/movie.mkv"), &error));
    ASSERT_NE(nullptr, error);
    // Cleared so that the next check cannot pass on the error left by the previous refusal.
    error.reset();
    MediaKitScript::SetAssetReaderCreationFails(true);
    EXPECT_EQ(nullptr, MediaAssetReader::Create(asset, &error));
    EXPECT_NE(nullptr, error);
    MediaKitScript::SetAssetReaderCreationFails(false);

    MediaKitScript::SetAssetReaderRefusesOutputs(true);
    std::unique_ptr<MediaAssetReader> reader = MediaAssetReader::Create(asset, nullptr);
    auto output = MediaAssetReaderTrackOutput::Create(asset->tracksWithMediaType(MediaType::kVideo)[0], kVideoBufferPixelFormat32BGRA);
    EXPECT_FALSE(reader->canAddOutput(*output));
    EXPECT_FALSE(reader->startReading()) << "nothing to read into";
    EXPECT_EQ(MediaAssetReaderStatus::kFailed, reader->status());
    // A pixel format applies to video, so an audio track gets no such output.
    EXPECT_EQ(nullptr, MediaAssetReaderTrackOutput::Create({2, MediaType::kAudio, 0, 0}, kVideoBufferPixelFormat32BGRA));
}

TEST_F(MediaKitTest, PlayerTimeFollowsTheClockAndTheItemEnds)
{
    std::shared_ptr<MediaAsset> asset = LoadedAsset("file://" + path);
    auto item = MediaPlayerItem::Create(asset);
    auto player = MediaPlayer::Create(item);
    EXPECT_EQ(MediaPlayerItemStatus::kUnknown, item->status());
    // The item becomes ready through work posted to the main run loop, so its status is still
    // unknown until this turn.
    runLoop.Turn();
    ASSERT_EQ(MediaPlayerItemStatus::kReadyToPlay, item->status());
    int ends = 0;
    NotificationCenter::Default().AddObserver(this, MediaPlayerItemDidPlayToEndTimeNotification, [&](const Notification& n) {
        EXPECT_EQ(item.get(), n.object);
        ++ends;
    });
    player->play();
    s_MediaKitClock += 0.25;
    EXPECT_DOUBLE_EQ(0.25, MediaTimeGetSeconds(player->currentTime()));
    player->pause();
    s_MediaKitClock += 1;
    EXPECT_DOUBLE_EQ(0.25, MediaTimeGetSeconds(player->currentTime())) << "paused time stands";
    // Back to the start, so the 0.25 seconds already played do not count towards the end below.
    player->seekToTime(MediaTimeMake(0, 1));
    player->play();
    runLoop.Turn();
    EXPECT_EQ(0, ends);
    // 0.6 seconds runs past the 0.5 second item: the reported time stops at the end, and the next
    // turn delivers one end notification and sets the rate to 0.
    s_MediaKitClock += 0.6;
    EXPECT_DOUBLE_EQ(0.5, MediaTimeGetSeconds(player->currentTime())) << "never past the end";
    runLoop.Turn();
    EXPECT_EQ(1, ends);
    EXPECT_EQ(0.0f, player->rate());
    NotificationCenter::Default().RemoveObserver(this);
}

TEST_F(MediaKitTest, RouteChangeThatLosesTheRoutePausesPlayersThenTells)
{
    auto player = MediaPlayer::Create(MediaPlayerItem::Create(LoadedAsset("file://" + path)));
    player->play();
    // A value no player rate here takes, so an observer that was not called would fail the checks.
    float rateWhenTold = -1;
    NotificationCenter::Default().AddObserver(this, MediaAudioSessionRouteChangeNotification,
                                              [&](const Notification&) { rateWhenTold = player->rate(); });
    // A route change without loss leaves the player running at rate 1. The second change loses the
    // route, and the rate read inside the observer is already 0, which proves that the pause comes
    // before the notification.
    MediaKitScript::ChangeAudioRoute(false);
    EXPECT_EQ(1.0f, rateWhenTold);
    MediaKitScript::ChangeAudioRoute(true);
    EXPECT_EQ(0.0f, rateWhenTold);
    NotificationCenter::Default().RemoveObserver(this);
}

TEST_F(MediaKitTest, MovieControllerFinishesAfterItsDuration)
{
    auto movie = MoviePlayerController::Create("file://" + path);
    ASSERT_NE(nullptr, movie);
    std::vector<const void*> finished;
    NotificationCenter::Default().AddObserver(this, MoviePlayerPlaybackDidFinishNotification,
                                              [&](const Notification& n) { finished.push_back(n.object); });
    // shouldAutoplay is on by default, so this already starts playback at clock 100; the play()
    // below finds the movie playing and changes nothing.
    movie->prepareToPlay();
    EXPECT_DOUBLE_EQ(0.5, MediaTimeGetSeconds(movie->duration()));
    movie->play();
    // At 0.4 of 0.5 seconds the check queues itself again without posting. The further 0.1 brings
    // the position to the duration, and the next check finishes the movie.
    s_MediaKitClock += 0.4;
    runLoop.Turn();
    EXPECT_TRUE(finished.empty());
    s_MediaKitClock += 0.1;
    runLoop.Turn();
    EXPECT_EQ(std::vector<const void*>{movie.get()}, finished);
    EXPECT_EQ(MoviePlaybackState::kStopped, movie->playbackState());

    // Create looks only for a scheme, so a missing file still gives a controller. Its duration
    // stays invalid, and the first check posts the finish.
    auto broken = MoviePlayerController::Create("file:///nonexistent/movie.mkv");
    broken->play();
    runLoop.Turn();
    EXPECT_EQ((std::vector<const void*>{movie.get(), broken.get()}), finished) << "a movie that cannot open finishes at once";
    NotificationCenter::Default().RemoveObserver(this);
}
