/*
 * Puts a one-button panel on the system overlay while the view is shown, and takes it down when
 * the view disappears or is destroyed. The button tells the delegate or, if there is none,
 * dismisses the view itself.
 */
#include "Platform/GameKit/GKGameCenterViewController.h"

#include "Platform/Foundation/DeviceLog.h"

// Covers a view destroyed while still shown: the panel's handler captures this and must not
// outlive it.
GKGameCenterViewController::~GKGameCenterViewController()
{
    viewDidDisappear(false);
}

void GKGameCenterViewController::viewDidAppear(bool animated)
{
    std::string shown;
    if (m_ViewState == GKGameCenterViewControllerStateAchievements)
    {
        DeviceLog("Game Center view: achievements");
        shown = "Achievements";
    }
    else
    {
        DeviceLog("Game Center view: leaderboard \"%s\"", m_Leaderboard.c_str());
        shown = m_Leaderboard.empty() ? "Leaderboard" : "Leaderboard " + m_Leaderboard;
    }
    m_Panel = std::make_shared<UIDialogPanel>("Game Center", shown, std::vector<std::string>{"Done"}, [this](UIDialogPanel&, size_t) {
        if (m_Delegate != nullptr)
            m_Delegate->gameCenterViewControllerDidFinish(*this);
        else
            dismissViewControllerAnimated(true, nullptr);
    });
    UISystemOverlay::Shared().Show(m_Panel);
}

void GKGameCenterViewController::viewDidDisappear(bool animated)
{
    // Makes a second call do nothing, as when the destructor follows a normal disappearance.
    if (!m_Panel)
        return;
    m_Panel->ClearHandler();
    UISystemOverlay::Shared().Dismiss(m_Panel.get());
    m_Panel.reset();
}
