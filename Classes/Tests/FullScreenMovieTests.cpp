/*
 * Drives the full-screen movie player through a launched shell, with a scripted media kit and a
 * clock that moves only when a test moves it. Starting a movie pauses the engine at once, but the
 * player and its holder view appear at the next refresh. A touch, resigning active, the movie's
 * end or leaving full screen can then finish it, which clears the current context, removes the
 * holder and resumes the engine. The fixture starts no movie itself; tests call StartMovie or the
 * play function.
 */
#include "Classes/Tests/ShellTestSupport.h"

#include <algorithm>
#include <cstdio>

#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/Video/MPVideoContext.h"
#include "Platform/Media/MediaAudioSession.h"
#include "Platform/Media/Tests/MovieFixture.h"

namespace
{
double s_FullScreenMovieClock = 0;

double FullScreenMovieTestClock()
{
    return s_FullScreenMovieClock;
}

class FullScreenMovieTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Set again for each test, because the value is shared and one test moves it forward.
        s_FullScreenMovieClock = 20;
        MediaClockSetSource(&FullScreenMovieTestClock);
        MediaKitScript::Reset();
        moviePath = MovieFixturePath("fullscreen.mkv");
        ASSERT_TRUE(WriteMovieFixture(moviePath, MovieFixture{4, 2, 10, 10, true}));
        LaunchAndStart();
    }
    void TearDown() override
    {
        // Runs whether or not a movie is still current, and comes first so that a playing movie is
        // finished while the test clock and the movie file are still there.
        ZolvaFinishFullScreenMovie();
        MediaClockSetSource(nullptr);
        MediaKitScript::Reset();
        std::remove(moviePath.c_str());
        ShellTest::TearDown();
    }

    // Starts the movie and lets the next turn put it on screen.
    void StartMovie(bool cancelOnTouch)
    {
        const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        ZolvaPlayFullScreenMovie(("file://" + moviePath).c_str(), color, 2, 3, cancelOnTouch);
        RunRefreshes(1);
        ASSERT_NE(nullptr, ZolvaCurrentMovieContext());
        ASSERT_NE(nullptr, ZolvaCurrentMovieContext()->movieHolderView);
    }
    bool HolderOnScreen() const
    {
        // Looks by type through the root view's direct children only; a holder nested deeper would
        // not be found.
        const auto& subviews = controller->rootView()->subviews();
        return std::any_of(subviews.begin(), subviews.end(),
                           [](const auto& view) { return dynamic_cast<MovieHolderView*>(view.get()) != nullptr; });
    }
    void Tap(CGPoint point)
    {
        // Both events carry touch id 1 and the same point, so they form one tap.
        UIApplication::shared().SendTouches({{1, UITouchPhaseBegan, point}});
        UIApplication::shared().SendTouches({{1, UITouchPhaseEnded, point}});
    }

    std::string moviePath;
};
} // namespace

TEST_F(FullScreenMovieTest, StartingPausesTheEngineAndShowsTheMovieNextTurn)
{
    // Remembers how many engine calls were made so far, so that the comparison covers only those
    // caused by starting the movie.
    const size_t mark = engine.calls.size();
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ZolvaPlayFullScreenMovie(("file://" + moviePath).c_str(), color, 2, 3, false);
    EXPECT_EQ(std::vector<std::string>{"PausePlayer(1)"}, engine.Since(mark));
    EXPECT_EQ(1, ZolvaPlayerIsPaused());
    MPVideoContext* context = ZolvaCurrentMovieContext();
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(nullptr, context->movieHolderView) << "the movie starts at the next turn";
    EXPECT_FALSE(HolderOnScreen());

    RunRefreshes(1);
    ASSERT_NE(nullptr, context->moviePlayer);
    EXPECT_TRUE(HolderOnScreen());
    const CGRect root = controller->rootView()->bounds();
    EXPECT_EQ(root.size.width, context->movieHolderView->frame().size.width);
    EXPECT_EQ(root.size.height, context->movieHolderView->frame().size.height);
    EXPECT_EQ(context->moviePlayer->view(), context->movieHolderView->movieView);
    EXPECT_EQ(context->movieHolderView.get(), context->moviePlayer->view()->superview());
    EXPECT_EQ(2, context->moviePlayer->controlStyle());
    EXPECT_EQ(3, context->moviePlayer->scalingMode());
    EXPECT_EQ(0.75f, context->moviePlayer->backgroundColor().b);
    EXPECT_EQ(MoviePlaybackState::kPlaying, context->moviePlayer->playbackState());
    EXPECT_EQ(1, ZolvaPlayerIsPaused()) << "the engine stays paused while the movie plays";
}

TEST_F(FullScreenMovieTest, ATouchFinishesOnlyAMovieThatCancelsOnTouch)
{
    // The order matters: the movie of the first pass survives its tap, so the second pass starts a
    // new one over it. The holder check after the second tap therefore also shows that the first
    // movie's view is gone.
    for (const bool cancelOnTouch : {false, true})
    {
        StartMovie(cancelOnTouch);
        Tap({100, 100});
        EXPECT_EQ(!cancelOnTouch, ZolvaCurrentMovieContext() != nullptr) << cancelOnTouch;
        EXPECT_EQ(!cancelOnTouch, HolderOnScreen()) << cancelOnTouch;
        EXPECT_EQ(cancelOnTouch ? 0 : 1, ZolvaPlayerIsPaused()) << cancelOnTouch;
    }
}

TEST_F(FullScreenMovieTest, ResigningActiveFinishesTheCurrentMovie)
{
    StartMovie(false);
    // A weak pointer adds no owner, so it expires only if finishing released the last reference to
    // the player.
    std::weak_ptr<MoviePlayerController> movie = ZolvaCurrentMovieContext()->moviePlayer;
    UIApplication::shared().SendEvent(UIApplicationEvent::ResignActive);
    EXPECT_EQ(nullptr, ZolvaCurrentMovieContext());
    EXPECT_FALSE(HolderOnScreen());
    EXPECT_TRUE(movie.expired()) << "the movie player is stopped and dropped";
}

TEST_F(FullScreenMovieTest, TheMovieEndingOrLeavingFullScreenFinishes)
{
    for (const bool exitFullscreen : {false, true})
    {
        StartMovie(false);
        // Taken after the start, so the calls counted below are those made by finishing.
        const size_t mark = engine.calls.size();
        if (exitFullscreen)
            MediaKitScript::ExitFullscreen(ZolvaCurrentMovieContext()->moviePlayer.get());
        else
        {
            // The clock goes from 20 to 20.5, where the movie must still be current, and then to
            // 21, where it must have ended. Each step needs a refresh for the shell to notice the
            // new time.
            s_FullScreenMovieClock += 0.5;
            RunRefreshes(1);
            ASSERT_NE(nullptr, ZolvaCurrentMovieContext()) << "half the movie";
            s_FullScreenMovieClock += 0.5;
            RunRefreshes(1);
        }
        EXPECT_EQ(nullptr, ZolvaCurrentMovieContext()) << exitFullscreen;
        EXPECT_FALSE(HolderOnScreen()) << exitFullscreen;
        const std::vector<std::string> since = engine.Since(mark);
        // Exactly one resume call: a movie whose end was handled twice would show two.
        EXPECT_EQ(1, std::count(since.begin(), since.end(), "PausePlayer(0)"))
            << exitFullscreen;
        EXPECT_EQ(0, ZolvaPlayerIsPaused());
    }
}

TEST_F(FullScreenMovieTest, ARouteChangeKeepsTheMoviePlaying)
{
    StartMovie(false);
    // Unlike resigning active, a changed audio route must neither pause nor finish the movie.
    MediaKitScript::ChangeAudioRoute(true);
    EXPECT_EQ(MoviePlaybackState::kPlaying, ZolvaCurrentMovieContext()->moviePlayer->playbackState());
}

TEST_F(FullScreenMovieTest, AMovieThatCannotBeMadeLeavesNothingOnScreen)
{
    const float color[4] = {0, 0, 0, 1};
    ZolvaPlayFullScreenMovie("", color, 0, 0, true);
    RunRefreshes(1);
    // The context exists even though no player could be made, so code that reads it has to allow
    // for a null moviePlayer. The explicit finish below must still leave the engine running.
    ASSERT_NE(nullptr, ZolvaCurrentMovieContext());
    EXPECT_EQ(nullptr, ZolvaCurrentMovieContext()->moviePlayer);
    EXPECT_FALSE(HolderOnScreen());
    ZolvaFinishFullScreenMovie();
    EXPECT_EQ(0, ZolvaPlayerIsPaused());
}
