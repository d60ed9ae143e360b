/*
 * Plays one full-screen movie over the root view while the player is paused.
 * ZolvaPlayFullScreenMovie ends any earlier movie, stores a new context in s_CurrentMovie and
 * calls initAndPlay, which queues the actual start on the main thread. The end of playback,
 * leaving full screen, a touch where cancelling is allowed and destruction all lead to finish,
 * which takes the movie down and resumes the player. Its teardown steps check what is still there,
 * so it can be called more than once.
 */
#include "Classes/Video/MPVideoContext.h"

#include "Classes/PlayerInterface/EngineCalls.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Media/MediaAudioSession.h"
#include "Platform/UIKit/UIApplication.h"

namespace
{
std::shared_ptr<MPVideoContext> s_CurrentMovie;

UIView* MovieRootView()
{
    ZolvaAppController* controller = GetAppController();
    return controller ? controller->rootView() : nullptr;
}
} // namespace

MovieHolderView::MovieHolderView(std::shared_ptr<UIView> view, bool cancel)
    : UIView(MovieRootView() ? MovieRootView()->bounds() : CGRect{}),
      movieView(std::move(view)),
      cancelOnTouch(cancel)
{
    movieView->setFrame(frame());
}

void MovieHolderView::touchesEnded(const UITouchSet&, UIEvent*)
{
    // Finishing takes this view off the screen; it lives until the touch is handled.
    std::shared_ptr<UIView> self = shared_from_this();
    if (s_CurrentMovie && cancelOnTouch)
        s_CurrentMovie->finish();
}

// The main view looks for listeners among its direct subviews, so the holder must sit right under
// it for the movie to follow a new layout.
void MovieHolderView::onZolvaUpdateViewLayout()
{
    UIView* root = MovieRootView();
    if (!root)
        return;
    movieView->setFrame(root->bounds());
    movieView->setCenter(root->center());
    setFrame(root->bounds());
    setCenter(root->center());
}

std::shared_ptr<MPVideoContext> MPVideoContext::Create()
{
    // initAndPlay uses weak_from_this, which needs the context to be owned by a shared_ptr.
    return std::shared_ptr<MPVideoContext>(new MPVideoContext());
}

MPVideoContext::~MPVideoContext()
{
    finish();
}

void MPVideoContext::initAndPlay(const std::string& url, MovieColor color, int64_t control, int64_t scaling, bool cancel)
{
    ZolvaPausePlayer(true);
    // The observers compare against the old player's address, so they go before that player does.
    RemoveObservations();
    moviePlayer.reset();
    movieHolderView.reset();
    bgColor = color;
    controlMode = control;
    scalingMode = scaling;
    cancelOnTouch = cancel;
    // The queued start must not keep the context alive: if the movie is finished and released
    // before its turn comes, lock gives null and nothing starts.
    std::weak_ptr<MPVideoContext> weak = weak_from_this();
    UIApplication::shared().performOnMainThread([weak, url] {
        if (auto context = weak.lock())
            context->actuallyStartTheMovie(url);
    });
}

void MPVideoContext::actuallyStartTheMovie(const std::string& url)
{
    moviePlayer = MoviePlayerController::Create(url);
    if (!moviePlayer)
        return;
    moviePlayer->setBackgroundColor(bgColor);
    moviePlayer->prepareToPlay();
    moviePlayer->setControlStyle(controlMode);
    moviePlayer->setScalingMode(scalingMode);

    // Used purely to compare addresses, so that notifications from another player are ignored.
    const MoviePlayerController* movie = moviePlayer.get();
    auto finished = [this, movie](const Notification& n) {
        if (n.object == movie)
            moviePlayBackDidFinish();
    };
    NotificationCenter::Default().AddObserver(this, MoviePlayerPlaybackDidFinishNotification, finished);
    NotificationCenter::Default().AddObserver(this, MoviePlayerDidExitFullscreenNotification, finished);
    NotificationCenter::Default().AddObserver(this, MediaAudioSessionRouteChangeNotification,
                                              [this](const Notification&) { audioRouteChanged(); });

    movieHolderView = std::make_shared<MovieHolderView>(moviePlayer->view(), cancelOnTouch);
    movieHolderView->addSubview(moviePlayer->view());
    if (UIView* root = MovieRootView())
        root->addSubview(movieHolderView);
}

void MPVideoContext::RemoveObservations()
{
    NotificationCenter::Default().RemoveObserver(this, MoviePlayerPlaybackDidFinishNotification);
    NotificationCenter::Default().RemoveObserver(this, MoviePlayerDidExitFullscreenNotification);
    NotificationCenter::Default().RemoveObserver(this, MediaAudioSessionRouteChangeNotification);
}

void MPVideoContext::finish()
{
    // Observers are registered only once a player exists, so the player is the test. They go
    // before stop, so that a notification sent while stopping can't re-enter finish.
    if (moviePlayer)
        RemoveObservations();
    if (movieHolderView)
    {
        movieHolderView->removeFromSuperview();
        movieHolderView.reset();
    }
    if (moviePlayer)
    {
        moviePlayer->pause();
        moviePlayer->stop();
        moviePlayer.reset();
    }
    // The current reference may be what keeps this context alive: it goes after the work is done.
    std::shared_ptr<MPVideoContext> keep;
    // After the move ZolvaCurrentMovieContext returns null, and the context lives on in keep until
    // this function returns.
    if (s_CurrentMovie.get() == this)
        keep = std::move(s_CurrentMovie);
    if (ZolvaPlayerIsPaused())
        ZolvaPausePlayer(false);
}

void MPVideoContext::moviePlayBackDidFinish()
{
    finish();
}

void MPVideoContext::audioRouteChanged()
{
    // The system can pause playback when the audio route changes, as when headphones are
    // unplugged; this starts it again.
    if (moviePlayer)
        moviePlayer->play();
}

// The pointer is borrowed and may dangle once the movie finishes.
MPVideoContext* ZolvaCurrentMovieContext()
{
    return s_CurrentMovie.get();
}

void ZolvaPlayFullScreenMovie(const char* url, const float color[4], int64_t controlMode, int64_t scalingMode, bool cancelOnTouch)
{
    // The old movie has to end first, because finish resumes the player; done after initAndPlay it
    // would undo the pause made for the new movie.
    ZolvaFinishFullScreenMovie();
    s_CurrentMovie = MPVideoContext::Create();
    // A null url becomes an empty string, while color must point to four floats.
    s_CurrentMovie->initAndPlay(url ? url : "", MovieColor{color[0], color[1], color[2], color[3]}, controlMode, scalingMode,
                                cancelOnTouch);
}

void ZolvaFinishFullScreenMovie()
{
    if (s_CurrentMovie)
        s_CurrentMovie->finish();
}
