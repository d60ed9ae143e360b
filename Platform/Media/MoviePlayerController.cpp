/*
 * Tracks a movie's position by arithmetic on the media clock: an anchor in seconds plus the
 * clock's advance since play began. play, pause and stop move the anchor and the state, while a
 * check posted to the main run loop posts itself again until the position reaches the probed
 * duration. That check then stops the movie and posts the finish notification. A list of weak
 * pointers lets LiveControllers find existing movies without keeping them alive.
 */
#include "Platform/Media/MoviePlayerController.h"

#include <algorithm>

#include "Platform/Foundation/MainRunLoop.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Media/MediaLibrary.h"
#include "Platform/UIKit/UIView.h"

const char* const MoviePlayerPlaybackDidFinishNotification = "MoviePlayerPlaybackDidFinishNotification";
const char* const MoviePlayerDidExitFullscreenNotification = "MoviePlayerDidExitFullscreenNotification";

namespace
{
// The movie's view. It draws nothing here, and passes touches on to its superview as the
// platform's responder chain does for a view that does not handle them.
class MoviePlayerView : public UIView
{
public:
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override
    {
        if (superview())
            superview()->touchesBegan(touches, event);
    }
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override
    {
        if (superview())
            superview()->touchesMoved(touches, event);
    }
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override
    {
        if (superview())
            superview()->touchesEnded(touches, event);
    }
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override
    {
        if (superview())
            superview()->touchesCancelled(touches, event);
    }
};

std::vector<std::weak_ptr<MoviePlayerController>>& LiveMovies()
{
    static std::vector<std::weak_ptr<MoviePlayerController>> movies;
    return movies;
}

MediaTime ProbeDuration(const std::string& url)
{
    const std::string name = url.rfind("file://", 0) == 0 ? url.substr(7) : url;
    MediaTime duration;
    const MediaLibrary* library = GetMediaLibrary();
    if (library == nullptr)
        return duration;
    AVFormatContext* format = nullptr;
    // The container's duration counts in units of 1 / AV_TIME_BASE seconds, so half a second
    // arrives as 500000 over 1000000. After a failure the result stays invalid, which Check treats
    // as a movie that ends at once.
    if (library->formatOpenInput(&format, name.c_str(), nullptr, nullptr) >= 0 && library->formatFindStreamInfo(format, nullptr) >= 0 &&
        format->duration != AV_NOPTS_VALUE)
        duration = MediaTimeMake(format->duration, AV_TIME_BASE);
    library->formatCloseInput(&format);
    return duration;
}
} // namespace

MoviePlayerController::MoviePlayerController(std::string url) : m_Url(std::move(url)),
                                                                m_View(std::make_shared<MoviePlayerView>()) {}

std::shared_ptr<MoviePlayerController> MoviePlayerController::Create(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return nullptr;
    std::shared_ptr<MoviePlayerController> movie(new MoviePlayerController(url));
    std::erase_if(LiveMovies(), [](const auto& live) { return live.expired(); });
    LiveMovies().push_back(movie);
    return movie;
}

MoviePlayerController::~MoviePlayerController()
{
    // By the time a destructor runs the weak pointers to the object have expired, so this removes
    // the movie's own entry.
    std::erase_if(LiveMovies(), [](const auto& live) { return live.expired(); });
}

std::vector<std::shared_ptr<MoviePlayerController>> MoviePlayerController::LiveControllers()
{
    std::vector<std::shared_ptr<MoviePlayerController>> movies;
    for (const auto& weak : LiveMovies())
        if (auto movie = weak.lock())
            movies.push_back(movie);
    return movies;
}

void MoviePlayerController::prepareToPlay()
{
    if (m_Prepared)
        return;
    // Set before play() below, which calls back into this method: the nested call returns at once
    // instead of probing again.
    m_Prepared = true;
    m_Duration = ProbeDuration(m_Url);
    if (shouldAutoplay)
        play();
}

double MoviePlayerController::currentPlaybackTime() const
{
    double seconds = m_AnchorSeconds;
    if (m_State == MoviePlaybackState::kPlaying)
        seconds += MediaClockNow() - m_AnchorClock;
    // Checks run at intervals, so the clock may pass the end before one notices. With a 0.5 second
    // movie, 0.6 seconds after play this still gives 0.5.
    if (m_Duration.flags & kMediaTimeFlagValid)
        seconds = std::min(seconds, MediaTimeGetSeconds(m_Duration));
    return seconds;
}

void MoviePlayerController::play()
{
    prepareToPlay();
    if (m_State == MoviePlaybackState::kPlaying)
        return;
    m_AnchorClock = MediaClockNow();
    m_State = MoviePlaybackState::kPlaying;
    ScheduleCheck();
}

void MoviePlayerController::pause()
{
    if (m_State != MoviePlaybackState::kPlaying)
        return;
    // Must come before the state changes, as currentPlaybackTime adds the elapsed time only while
    // playing. A check still queued finds the movie paused and lapses.
    m_AnchorSeconds = currentPlaybackTime();
    m_State = MoviePlaybackState::kPaused;
}

void MoviePlayerController::stop()
{
    m_AnchorSeconds = 0;
    m_State = MoviePlaybackState::kStopped;
}

void MoviePlayerController::ScheduleCheck()
{
    if (m_CheckScheduled)
        return;
    // At most one check is queued, even when the movie is paused and played again before it runs.
    // The weak pointer lets the movie die with a check pending.
    m_CheckScheduled = true;
    std::weak_ptr<MoviePlayerController> weak = shared_from_this();
    PostToMainRunLoop([weak] {
        if (auto movie = weak.lock())
            movie->Check();
    });
}

void MoviePlayerController::Check()
{
    m_CheckScheduled = false;
    if (m_State != MoviePlaybackState::kPlaying)
        return;
    const bool openable = (m_Duration.flags & kMediaTimeFlagValid) != 0;
    if (openable && currentPlaybackTime() < MediaTimeGetSeconds(m_Duration))
    {
        ScheduleCheck();
        return;
    }
    // Stopped before posting, so observers see the final state and may call play() again from the
    // notification. The shared pointer below keeps the movie alive if an observer drops the last
    // other reference.
    stop();
    std::shared_ptr<MoviePlayerController> self = shared_from_this();
    NotificationCenter::Default().Post(MoviePlayerPlaybackDidFinishNotification, this);
}

namespace MediaKitScript
{
void ExitFullscreen(MoviePlayerController* controller)
{
    NotificationCenter::Default().Post(MoviePlayerDidExitFullscreenNotification, controller);
}
} // namespace MediaKitScript
