/*
 * Runs the application's life on a back end: Launch() opens it and tells the delegate,
 * RunOneRefresh() turns the loop once per screen refresh, and Terminate() undoes it all so that
 * the same shared object can be launched again. The back end feeds lifecycle events to SendEvent()
 * and fingers to SendTouches(), which lets the system overlay pick its touches before the key
 * window's views get theirs. Work from other threads enters through a queue guarded by a mutex;
 * the rest of the state has no lock and belongs to the main thread.
 */
#include "Platform/UIKit/UIApplication.h"

#include <algorithm>
#include <cstdio>

#include "Platform/Foundation/DeviceLog.h"
#include "Platform/Foundation/MainRunLoop.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/URLConnection.h"
#include "Platform/UIKit/CADisplayLink.h"
#include "Platform/UIKit/UIKitBackend.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UISystemOverlay.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIWindow.h"

const char* const UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const UIApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
const char* const UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

namespace
{
void PostApplicationNotification(const char* name, UIApplication* app)
{
    NotificationCenter::Default().Post(name, app);
}
}

UIApplication::UIApplication()
{
    InstallRunLoopQueue();
}

UIApplication::~UIApplication()
{
    EndRunLoop();
}

void UIApplication::InstallRunLoopQueue()
{
    // The lambda looks shared() up when work arrives, not now: the constructor comes through here
    // while that very static is still being initialised.
    SetMainRunLoopQueue([](std::function<void()> work) { UIApplication::shared().performOnMainThread(std::move(work)); });
}

void UIApplication::EndRunLoop()
{
    // Connections are stopped before the queue is removed, so work posted while they wind down
    // still has somewhere to go.
    URLConnection::cancelAllAndWait();
    SetMainRunLoopQueue(nullptr);
}

UIApplication& UIApplication::shared()
{
    static UIApplication app;
    return app;
}

// Accepts 1 to 4 and ignores the rest, so 0 or 5 leaves the old orientation. The window is resized
// first because the root view takes its bounds, and the back end hears of the change last.
void UIApplication::setStatusBarOrientation(int64_t orientation)
{
    if (orientation < 1 || orientation > 4)
        return;
    m_Orientation = orientation;
    if (m_KeyWindow)
    {
        m_KeyWindow->setFrame(UIScreen::mainScreen().boundsForOrientation(orientation));
        if (UIViewController* root = m_KeyWindow->rootViewController(); root && root->view())
            root->view()->setFrame(m_KeyWindow->bounds());
    }
    if (m_Backend)
        m_Backend->OnInterfaceOrientationChanged(orientation);
}

void UIApplication::setIdleTimerDisabled(bool disabled)
{
    // Remembered even without a back end; Launch() passes the value on once one is open.
    m_IdleTimerDisabled = disabled;
    if (m_Backend)
        m_Backend->OnIdleTimerChanged(disabled);
}

// May be called from any thread. The work waits for a later RunQueuedWork() and is never run
// inside this call.
void UIApplication::performOnMainThread(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_Queue.push_back(std::move(work));
}

bool UIApplication::openURL(const std::string& url)
{
    // The address is logged and reported as opened; nothing is started here.
    DeviceLog("openURL: %s", url.c_str());
    return true;
}

void UIApplication::AddDisplayLink(CADisplayLink* link)
{
    // A link is kept once however often it is added, or it would be refreshed twice in a frame.
    if (std::find(m_DisplayLinks.begin(), m_DisplayLinks.end(), link) == m_DisplayLinks.end())
        m_DisplayLinks.push_back(link);
}

void UIApplication::RemoveDisplayLink(CADisplayLink* link)
{
    std::erase(m_DisplayLinks, link);
}

bool UIApplication::Launch(std::unique_ptr<UIApplicationDelegate> delegate, UIKitBackend* backend)
{
    // Needed again after a Terminate(), whose EndRunLoop() took the queue away.
    InstallRunLoopQueue();
    m_Backend = backend;
    m_Stopped = false;
    m_RefreshCount = 0;
    m_Time = 0;
    // The delegate is stored after this succeeds. On a first launch, events sent while the back
    // end opens therefore find no delegate and are dropped by SendEvent().
    if (!backend->Open(*this))
    {
        fprintf(stderr, "UIKit: the %s back end cannot start: %s\n", backend->GetName(),
                backend->GetFailureReason().c_str());
        m_Backend = nullptr;
        return false;
    }
    m_Delegate = std::move(delegate);
    m_Launched = true;
    backend->OnIdleTimerChanged(m_IdleTimerDisabled);
    m_Delegate->applicationWillFinishLaunching(*this);
    m_Delegate->applicationDidFinishLaunching(*this);
    PostApplicationNotification(UIApplicationDidFinishLaunchingNotification, this);
    return true;
}

void UIApplication::RunQueuedWork()
{
    // Only what was queued before this turn runs now.
    size_t count = 0;
    {
        // The count is taken once: with three items queued, a fourth posted by the first waits for
        // the next turn. Work that keeps posting itself thus cannot hold up the frame.
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        count = m_Queue.size();
    }
    while (count-- > 0)
    {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            // Work that just ran may have emptied the queue, as Terminate() does.
            if (m_Queue.empty())
                break;
            work = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        // Run with the mutex free, since the work may itself call performOnMainThread(), which
        // would deadlock on a held lock.
        work();
    }
}

// The order matters: input and queued work change the views, layout settles them, the overlay is
// updated to the window's size, and the display links then act on the result. Returns false once
// the application has stopped or if it was never launched.
bool UIApplication::RunOneRefresh()
{
    if (m_Stopped || !m_Launched)
        return false;
    m_Time = m_Backend->WaitForRefresh();
    m_Backend->DeliverEvents(*this);
    // A delivered event may have stopped the application, in which case the rest of the turn is
    // skipped.
    if (m_Stopped)
        return false;
    RunQueuedWork();
    if (m_KeyWindow)
        m_KeyWindow->layoutIfNeeded();
    UISystemOverlay::Shared().Update(m_Time, m_KeyWindow ? m_KeyWindow->bounds().size : CGSize{});
    // A link's action may add or remove links.
    const std::vector<CADisplayLink*> links = m_DisplayLinks;
    for (CADisplayLink* link : links)
    {
        // The loop walks a copy, so a link removed by an earlier link's action is still in it and
        // may already be destroyed. Its pointer is only compared until it is found in the live
        // list. A link added meanwhile waits for the next refresh.
        if (std::find(m_DisplayLinks.begin(), m_DisplayLinks.end(), link) != m_DisplayLinks.end())
            link->OnRefresh(m_Time);
    }
    ++m_RefreshCount;
    return !m_Stopped;
}

void UIApplication::PresentFramebuffer(uint32_t framebuffer, uint32_t width, uint32_t height)
{
    // The overlay is drawn into the game's framebuffer first, so the back end shows both as one
    // frame.
    UISystemOverlay::Shared().Compose(framebuffer, width, height);
    if (m_Backend)
        m_Backend->PresentFramebuffer(framebuffer, width, height);
}

void UIApplication::Run()
{
    while (RunOneRefresh())
    {
    }
}

void UIApplication::Terminate()
{
    // A second call, or one after a failed launch, finds nothing to undo.
    if (!m_Launched)
        return;
    // The delegate and the observers are told while the window, back end and run loop are all
    // still there.
    m_Delegate->applicationWillTerminate(*this);
    PostApplicationNotification(UIApplicationWillTerminateNotification, this);
    m_Backend->Close();
    // Walks a copy because invalidating a link may take it out of m_DisplayLinks.
    for (CADisplayLink* link : std::vector<CADisplayLink*>(m_DisplayLinks))
        link->invalidate();
    // Comes before the queue is emptied, so connections that are ending cannot leave work behind
    // for the next launch.
    EndRunLoop();
    // Dropped outside the lock: the work's captures may post again as they go.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        dropped.swap(m_Queue);
    }
    dropped.clear();
    m_ActiveTouches.clear();
    UISystemOverlay::Shared().Reset();
    m_KeyWindow = nullptr;
    m_Delegate.reset();
    m_Backend = nullptr;
    m_Launched = false;
    m_Active = false;
    m_Stopped = true;
    m_Orientation = 1;
    m_LaunchOptions = UIApplicationLaunchOptions();
}

// Becoming active and resigning are passed on only when they change m_Active, so a repeated one is
// dropped. The other events go through each time. The delegate hears of an event before the
// notification's observers.
void UIApplication::SendEvent(UIApplicationEvent event)
{
    if (!m_Delegate)
        return;
    switch (event)
    {
        case UIApplicationEvent::BecomeActive:
            if (m_Active)
                return;
            m_Active = true;
            m_Delegate->applicationDidBecomeActive(*this);
            PostApplicationNotification(UIApplicationDidBecomeActiveNotification, this);
            break;
        case UIApplicationEvent::ResignActive:
            if (!m_Active)
                return;
            m_Active = false;
            m_Delegate->applicationWillResignActive(*this);
            PostApplicationNotification(UIApplicationWillResignActiveNotification, this);
            break;
        case UIApplicationEvent::EnterBackground:
            m_Delegate->applicationDidEnterBackground(*this);
            PostApplicationNotification(UIApplicationDidEnterBackgroundNotification, this);
            break;
        case UIApplicationEvent::EnterForeground:
            m_Delegate->applicationWillEnterForeground(*this);
            PostApplicationNotification(UIApplicationWillEnterForegroundNotification, this);
            break;
        case UIApplicationEvent::MemoryWarning:
            m_Delegate->applicationDidReceiveMemoryWarning(*this);
            PostApplicationNotification(UIApplicationDidReceiveMemoryWarningNotification, this);
            break;
        case UIApplicationEvent::Terminate:
            // Stops the loop without tearing down, since the back end may still be inside
            // DeliverEvents() and Terminate() would close it there.
            Stop();
            break;
    }
}

void UIApplication::SendTouches(const std::vector<UITouchInput>& all)
{
    // The system's views over the game take the touches that are theirs first.
    const std::vector<UITouchInput> inputs = UISystemOverlay::Shared().RouteTouches(all);
    // A finger that changes twice in one delivery (pressed and released between two polls)
    // makes two events: a touch object carries one phase at a time.
    std::vector<UITouchInput> batch;
    for (const UITouchInput& input : inputs)
    {
        // Pressing 7, pressing 8 and releasing 7 in one delivery makes two batches: both presses,
        // then the release. Without the split, finger 7's touch would already read as ended when
        // its press was handed over.
        const bool repeated = std::any_of(batch.begin(), batch.end(), [&](const UITouchInput& b) { return b.id == input.id; });
        if (repeated)
        {
            DispatchTouches(batch);
            batch.clear();
        }
        batch.push_back(input);
    }
    DispatchTouches(batch);
}

// Works in two passes: the first updates the touch objects from the input, the second sends them
// to their views. Without a key window the input is dropped.
void UIApplication::DispatchTouches(const std::vector<UITouchInput>& inputs)
{
    if (!m_KeyWindow)
        return;
    UITouchSet changed;
    for (const UITouchInput& input : inputs)
    {
        auto it = m_ActiveTouches.find(input.id);
        std::shared_ptr<UITouch> touch;
        if (input.phase == UITouchPhaseBegan)
        {
            UIView* hit = m_KeyWindow->hitTest(input.location);
            // A press that hits no view is ignored, as is a second press of a finger already down.
            if (!hit || it != m_ActiveTouches.end())
                continue;
            touch = std::make_shared<UITouch>();
            // The view must be owned by a shared_ptr, or this throws.
            touch->m_View = hit->shared_from_this();
            touch->m_Window = m_KeyWindow;
            touch->m_Location = touch->m_PreviousLocation = input.location;
            m_ActiveTouches[input.id] = touch;
        }
        else
        {
            // The press was never tracked, for instance because it hit no view, so its later
            // changes are dropped too.
            if (it == m_ActiveTouches.end())
                continue;
            touch = it->second;
            touch->m_PreviousLocation = touch->m_Location;
            touch->m_Location = input.location;
        }
        touch->m_Phase = input.phase;
        // The time of the current refresh, so touches delivered together carry the same stamp.
        touch->m_Timestamp = m_Time;
        changed.push_back(touch);
    }
    if (changed.empty())
        return;

    UIEvent event;
    // Includes fingers that did not change, and those just lifted, which are removed only at the
    // end.
    for (auto& [id, touch] : m_ActiveTouches)
        event.m_AllTouches.push_back(touch);
    // Touches go to the view they began in, one message per view and phase, in input order.
    for (size_t i = 0; i < changed.size(); ++i)
    {
        UIView* view = changed[i]->view();
        const UITouchPhase phase = changed[i]->phase();
        bool seen = false;
        // If touches 1 and 3 began in one view and 2 in another, index 0 sends 1 and 3 together,
        // index 1 sends 2, and index 2 is skipped as already sent.
        for (size_t j = 0; j < i; ++j)
            seen = seen || (changed[j]->view() == view && changed[j]->phase() == phase);
        if (seen)
            continue;
        UITouchSet group;
        for (size_t j = i; j < changed.size(); ++j)
        {
            if (changed[j]->view() == view && changed[j]->phase() == phase)
                group.push_back(changed[j]);
        }
        switch (phase)
        {
            case UITouchPhaseBegan:
                view->touchesBegan(group, &event);
                break;
            case UITouchPhaseMoved:
            // A resting finger is reported through touchesMoved, as there is no message of its own
            // for it.
            case UITouchPhaseStationary:
                view->touchesMoved(group, &event);
                break;
            case UITouchPhaseEnded:
                view->touchesEnded(group, &event);
                break;
            case UITouchPhaseCancelled:
                view->touchesCancelled(group, &event);
                break;
        }
    }
    // Lifted and cancelled fingers go after the views have been told, which frees their ids for a
    // new press.
    std::erase_if(m_ActiveTouches, [](const auto& entry) {
        return entry.second->phase() == UITouchPhaseEnded || entry.second->phase() == UITouchPhaseCancelled;
    });
}
