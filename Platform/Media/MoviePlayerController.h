#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Media/MediaTime.h"

class UIView;

// A full-screen movie player: a view to put on screen, a background colour, control and
// scaling modes, and playback that ends after the movie's duration on the media clock. No
// picture is drawn and no sound played here; the movie is only opened to learn its duration.
// Main thread only.

// Posted on the default notification centre, with the controller as object: when playback
// reaches the end, or could not start (a movie that cannot be opened); and when the viewer
// leaves full screen (only ever scripted here).
extern const char* const MoviePlayerPlaybackDidFinishNotification;
extern const char* const MoviePlayerDidExitFullscreenNotification;

enum class MoviePlaybackState
{
    kStopped,
    kPlaying,
    kPaused,
};

struct MovieColor
{
    float r = 0, g = 0, b = 0, a = 1;
};

class MoviePlayerController : public std::enable_shared_from_this<MoviePlayerController>
{
public:
    // Null for a text that is no URL (no "scheme:").
    static std::shared_ptr<MoviePlayerController> Create(const std::string& url);
    ~MoviePlayerController();

    const std::string& contentURL() const { return m_Url; }
    const std::shared_ptr<UIView>& view() const { return m_View; }
    MovieColor backgroundColor() const { return m_BackgroundColor; }
    void setBackgroundColor(MovieColor color) { m_BackgroundColor = color; }
    int64_t controlStyle() const { return m_ControlStyle; }
    void setControlStyle(int64_t style) { m_ControlStyle = style; }
    int64_t scalingMode() const { return m_ScalingMode; }
    void setScalingMode(int64_t mode) { m_ScalingMode = mode; }

    // Opens the movie to learn its duration (at most once), and plays when shouldAutoplay.
    void prepareToPlay();
    bool shouldAutoplay = true;
    // Prepares when needed, then plays from where it stands.
    void play();
    void pause();
    // Back to the start, stopped.
    void stop();
    MoviePlaybackState playbackState() const { return m_State; }
    // Invalid until prepared, and for a movie that cannot be opened.
    MediaTime duration() const { return m_Duration; }
    double currentPlaybackTime() const;

    static std::vector<std::shared_ptr<MoviePlayerController>> LiveControllers();

private:
    explicit MoviePlayerController(std::string url);
    void ScheduleCheck();
    void Check();

    std::string m_Url;
    std::shared_ptr<UIView> m_View;
    MovieColor m_BackgroundColor;
    int64_t m_ControlStyle = 1;
    int64_t m_ScalingMode = 1;
    bool m_Prepared = false;
    MediaTime m_Duration;
    MoviePlaybackState m_State = MoviePlaybackState::kStopped;
    double m_AnchorSeconds = 0;
    double m_AnchorClock = 0;
    bool m_CheckScheduled = false;
};

namespace MediaKitScript
{
// The viewer leaves full screen: the controller posts its exit notification.
void ExitFullscreen(MoviePlayerController* controller);
} // namespace MediaKitScript
