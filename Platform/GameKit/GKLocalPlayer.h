#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIViewController;
struct PlatformError;
struct UIImage;

// The player signed in on this device, answered by the simulated service (GameCenterService).
// The authentication handler and the leaderboard completion run on the main run loop: the handler
// on the turn after it is set (or while it is set, when the service answers at once), and again
// after a sign-in view handed to it has been shown; the leaderboard completion on the turn after
// the load. Friends and photos complete on the service's worker thread. Main thread only.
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

    // The signed-in player's name, identifier and age flag; empty and false while signed out.
    std::string alias() const;
    std::string playerID() const;
    bool isUnderage() const;
    // The identifiers of the player's friends, or null with an error.
    using FriendsHandler = std::function<void(const std::vector<std::string>* identifiers, const PlatformError* error)>;
    void loadFriendsWithCompletionHandler(FriendsHandler completion);
    // The player's photo, or null with an error (no photo is an error too).
    using PhotoHandler = std::function<void(const std::shared_ptr<UIImage>& photo, const PlatformError* error)>;
    void loadPhotoForSize(int size, PhotoHandler completion);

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
