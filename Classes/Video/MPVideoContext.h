#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Classes/UI/ZolvaView.h"
#include "Platform/Media/MoviePlayerController.h"
#include "Platform/UIKit/UIView.h"

// Full-screen movies: the platform's movie player in a view over the whole root view, with the
// engine paused while it plays. Main thread only.

// The movie's view, sized to the root view; a touch ends the current movie when cancelOnTouch.
class MovieHolderView : public UIView, public ZolvaViewLayoutListener
{
public:
    MovieHolderView(std::shared_ptr<UIView> movieView, bool cancelOnTouch);

    std::shared_ptr<UIView> movieView;
    bool cancelOnTouch = false;

    void touchesBegan(const UITouchSet&, UIEvent*) override {}
    void touchesMoved(const UITouchSet&, UIEvent*) override {}
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet&, UIEvent*) override {}
    void onZolvaUpdateViewLayout() override;
};

// One full-screen movie. Made by ZolvaPlayFullScreenMovie, which records it as the current one;
// the process-wide reference is its owner, and finish clears it.
class MPVideoContext : public std::enable_shared_from_this<MPVideoContext>
{
public:
    static std::shared_ptr<MPVideoContext> Create();
    ~MPVideoContext();
    MPVideoContext(const MPVideoContext&) = delete;
    MPVideoContext& operator=(const MPVideoContext&) = delete;

    // Pauses the engine and starts the movie at the next run-loop turn.
    void initAndPlay(const std::string& url, MovieColor bgColor, int64_t control, int64_t scaling, bool cancelOnTouch);
    // Takes the movie off the screen, stops it, forgets the current context and resumes a
    // paused engine.
    void finish();
    void moviePlayBackDidFinish();
    void audioRouteChanged();

    std::shared_ptr<MoviePlayerController> moviePlayer;
    std::shared_ptr<MovieHolderView> movieHolderView;
    int64_t controlMode = 0;
    int64_t scalingMode = 0;
    MovieColor bgColor;
    bool cancelOnTouch = false;

private:
    MPVideoContext() = default;
    void actuallyStartTheMovie(const std::string& url);
    void RemoveObservations();
};

// The current full-screen movie; null when none plays.
MPVideoContext* ZolvaCurrentMovieContext();
// Plays the movie at url full screen (a file URL, or a stream), over the root view; any current
// movie is finished first. The new context becomes the current one.
void ZolvaPlayFullScreenMovie(const char* url, const float bgColor[4], int64_t controlMode, int64_t scalingMode, bool cancelOnTouch);
// Finishes the current movie, when there is one.
void ZolvaFinishFullScreenMovie();
