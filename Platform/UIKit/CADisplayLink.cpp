/*
 * Counts display refreshes between joining and leaving a run loop, and runs the action when the
 * count reaches the interval.
 */
#include "Platform/UIKit/CADisplayLink.h"

#include "Platform/UIKit/UIApplication.h"

CADisplayLink::~CADisplayLink()
{
    invalidate();
}

void CADisplayLink::addToRunLoop(UIApplication& app)
{
    if (m_RunLoop)
        return;
    m_RunLoop = &app;
    m_RefreshesSinceFire = 0;
    app.AddDisplayLink(this);
}

void CADisplayLink::invalidate()
{
    if (!m_RunLoop)
        return;
    m_RunLoop->RemoveDisplayLink(this);
    m_RunLoop = nullptr;
}

void CADisplayLink::OnRefresh(double timestamp)
{
    if (m_Paused)
        return;
    // With an interval of 2, the first refresh returns here and the second fires and restarts the
    // count. Paused refreshes are not counted.
    if (++m_RefreshesSinceFire < m_FrameInterval)
        return;
    m_RefreshesSinceFire = 0;
    m_Timestamp = timestamp;
    m_Action(this);
}
