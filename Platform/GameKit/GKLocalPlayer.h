#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class UIViewController;
struct PlatformError;

// The player signed in on this device, answered by the simulated service (GameCenterService).
// The authentication handler and the leaderboard completion run on the main run loop: the handler
// on the turn after it is set (or while it is set, when the service answers at once), and again
// after a sign-in view handed to it has been shown; the completion on the turn after the load.
// Main thread only.
class GKLocalPlayer
{
public:
    // A sign-in view to present, or an error, or neither (the player is signed in).
    using AuthenticateHandler = std::function<void(const std::shared_ptr<UIViewController>& viewController, const PlatformError* error)>;
    // The identifier, or empty with an error.
    using LeaderboardIdentifierHandler = std::function<void(const std::string& identifier, const PlatformError* error)>;

    static GKLocalPlayer& localPlayer();

    // Replaces the handler and starts a sign-in with it.
    void setAuthenticateHandler(AuthenticateHandler handler);
    bool isAuthenticated() const { return m_Authenticated; }
    void loadDefaultLeaderboardIdentifierWithCompletionHandler(LeaderboardIdentifierHandler completion);

    // Signs the player out and drops the handler, for a fresh start (tests).
    void Reset();

private:
    void Authenticate();
    void CallHandler(const std::shared_ptr<UIViewController>& viewController, const PlatformError* error);

    AuthenticateHandler m_Handler;
    bool m_Authenticated = false;
    // Counts handlers set, so an answer meant for a replaced handler is dropped.
    uint64_t m_Generation = 0;
};
