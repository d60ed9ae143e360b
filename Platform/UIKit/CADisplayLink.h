#pragma once

#include <cstdint>
#include <functional>

class UIApplication;

// Calls its action on the main run loop once every frameInterval display refreshes while it is
// scheduled and not paused. The application's run loop paces it: by the back end's clock when
// headless, by the window's refresh otherwise. Owned by whoever created it; it must be
// invalidated (or destroyed) before its target goes away.
class CADisplayLink
{
public:
    explicit CADisplayLink(std::function<void(CADisplayLink*)> action) : m_Action(std::move(action)) {}
    ~CADisplayLink();
    CADisplayLink(const CADisplayLink&) = delete;
    CADisplayLink& operator=(const CADisplayLink&) = delete;

    int64_t frameInterval() const { return m_FrameInterval; }
    // Values below 1 are ignored, as the platform ignores them.
    void setFrameInterval(int64_t interval)
    {
        if (interval >= 1)
            m_FrameInterval = interval;
    }
    bool isPaused() const { return m_Paused; }
    void setPaused(bool paused) { m_Paused = paused; }
    double timestamp() const { return m_Timestamp; }

    void addToRunLoop(UIApplication& app);
    void invalidate();

private:
    friend class UIApplication;
    // Called by the run loop at every refresh.
    void OnRefresh(double timestamp);

    std::function<void(CADisplayLink*)> m_Action;
    int64_t m_FrameInterval = 1;
    int64_t m_RefreshesSinceFire = 0;
    bool m_Paused = false;
    double m_Timestamp = 0;
    UIApplication* m_RunLoop = nullptr;
};
