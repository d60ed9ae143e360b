#include "Platform/GameKit/GKGameCenterViewController.h"

#include "Platform/Foundation/DeviceLog.h"

void GKGameCenterViewController::viewDidAppear(bool animated)
{
    if (m_ViewState == GKGameCenterViewControllerStateAchievements)
        DeviceLog("Game Center view: achievements");
    else
        DeviceLog("Game Center view: leaderboard \"%s\"", m_Leaderboard.c_str());
    performLater([this] {
        if (m_Delegate != nullptr)
            m_Delegate->gameCenterViewControllerDidFinish(*this);
    });
}
