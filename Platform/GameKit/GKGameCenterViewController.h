#pragma once

#include <cstdint>
#include <string>

#include "Platform/UIKit/UIDialogPanel.h"
#include "Platform/UIKit/UIViewController.h"

class GKGameCenterViewController;

enum : int64_t
{
    GKGameCenterViewControllerStateLeaderboards = 0,
    GKGameCenterViewControllerStateAchievements = 1,
};

// Told when the player closes the Game Center view.
class GKGameCenterControllerDelegate
{
public:
    virtual ~GKGameCenterControllerDelegate() = default;
    virtual void gameCenterViewControllerDidFinish(GKGameCenterViewController& viewController) = 0;
};

// The Game Center view: a leaderboard or the achievements. Once shown it logs what it shows on one
// line and stands over the game as a small panel (UISystemOverlay); the player closes it with its
// Done button (or Return), which tells the delegate (borrowed; it must outlive the view). The view
// stays up until someone dismisses it.
class GKGameCenterViewController : public UIViewController
{
public:
    GKGameCenterControllerDelegate* gameCenterDelegate() const { return m_Delegate; }
    void setGameCenterDelegate(GKGameCenterControllerDelegate* delegate) { m_Delegate = delegate; }
    int64_t viewState() const { return m_ViewState; }
    void setViewState(int64_t state) { m_ViewState = state; }
    const std::string& leaderboardIdentifier() const { return m_Leaderboard; }
    void setLeaderboardIdentifier(std::string identifier) { m_Leaderboard = std::move(identifier); }
    // A GKLeaderboardTimeScope value: the scores of the day, the week or all time.
    int64_t leaderboardTimeScope() const { return m_TimeScope; }
    void setLeaderboardTimeScope(int64_t scope) { m_TimeScope = scope; }

    ~GKGameCenterViewController() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The panel while the view is up (null otherwise).
    UIDialogPanel* panel() const { return m_Panel.get(); }

private:
    std::shared_ptr<UIDialogPanel> m_Panel;
    GKGameCenterControllerDelegate* m_Delegate = nullptr;
    int64_t m_ViewState = GKGameCenterViewControllerStateLeaderboards;
    std::string m_Leaderboard;
    int64_t m_TimeScope = 0;
};
