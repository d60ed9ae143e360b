/*
 * Signs the local player in with the answer scripted in GameCenterService and reports the outcome
 * to the installed handler. Setting a handler leads to Authenticate, at once or through the
 * main-thread queue, and Authenticate reports through CallHandler. When a view is needed, the
 * handler gets a SignInViewController whose callback completes the sign-in and calls the handler
 * again. Queued closures compare m_Generation with the value they captured to learn whether their
 * handler is still current.
 */
#include "Platform/GameKit/GKLocalPlayer.h"

#include "Platform/Foundation/DeviceLog.h"
#include "Platform/Foundation/PlatformError.h"
#include "Platform/GameKit/GameCenterService.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIViewController.h"

namespace
{
const char kGameKitErrorDomain[] = "GameKit";

// Shown to sign the player in. Nobody types a password here: one turn after it appears it takes
// itself down and the player is signed in.
class SignInViewController : public UIViewController
{
public:
    explicit SignInViewController(std::function<void()> signedIn) : m_SignedIn(std::move(signedIn)) {}

    void viewDidAppear(bool animated) override
    {
        DeviceLog("Game Center sign-in view shown");
        performLater([this] {
            // Copied to a local before the dismissal, so the call below reads no member of a
            // controller that may already have been released.
            const std::function<void()> signedIn = m_SignedIn;
            dismissViewControllerAnimated(true, nullptr);
            signedIn();
        });
    }

private:
    std::function<void()> m_SignedIn;
};
}

GKLocalPlayer& GKLocalPlayer::localPlayer()
{
    static GKLocalPlayer player;
    return player;
}

void GKLocalPlayer::Reset()
{
    m_Handler = nullptr;
    m_Authenticated = false;
    // A sign-in still queued, or a view still on screen, now holds an old number and will not call
    // a handler installed later.
    ++m_Generation;
}

void GKLocalPlayer::setAuthenticateHandler(AuthenticateHandler handler)
{
    m_Handler = std::move(handler);
    // Two handlers set before the queue runs take, say, numbers 1 and 2: the first closure finds 2
    // and does nothing, so one sign-in runs, with the second handler.
    const uint64_t generation = ++m_Generation;
    if (GameCenterService::Shared().answersAtOnce())
    {
        Authenticate();
        return;
    }
    UIApplication::shared().performOnMainThread([this, generation] {
        if (generation == m_Generation)
            Authenticate();
    });
}

void GKLocalPlayer::CallHandler(const std::shared_ptr<UIViewController>& viewController, const PlatformError* error)
{
    // The handler may replace itself while it runs.
    const AuthenticateHandler handler = m_Handler;
    if (handler)
        handler(viewController, error);
}

void GKLocalPlayer::Authenticate()
{
    switch (GameCenterService::Shared().signIn())
    {
        case GameCenterSignIn::SignedIn:
            m_Authenticated = true;
            CallHandler(nullptr, nullptr);
            break;
        case GameCenterSignIn::NeedsSignInView:
        {
            const uint64_t generation = m_Generation;
            CallHandler(std::make_shared<SignInViewController>([this, generation] {
                            m_Authenticated = true;
                            if (generation == m_Generation)
                                CallHandler(nullptr, nullptr);
                        }),
                        nullptr);
            break;
        }
        case GameCenterSignIn::Failed:
        {
            m_Authenticated = false;
            // Lives on the stack, so the handler must copy whatever it wants to keep.
            const PlatformError error{kGameKitErrorDomain, 3, "The requested operation could not be completed due to an error communicating with the server."};
            CallHandler(nullptr, &error);
            break;
        }
    }
}

void GKLocalPlayer::loadDefaultLeaderboardIdentifierWithCompletionHandler(LeaderboardIdentifierHandler completion)
{
    // The sign-in state is read when the closure runs, not when the load is asked for. Being
    // signed out is tested first and wins over a missing leaderboard.
    UIApplication::shared().performOnMainThread([this, completion = std::move(completion)] {
        if (!completion)
            return;
        const std::string& identifier = GameCenterService::Shared().defaultLeaderboard();
        if (!m_Authenticated)
        {
            const PlatformError error{kGameKitErrorDomain, 6, "The local player has not been authenticated."};
            completion(std::string(), &error);
        }
        else if (identifier.empty())
        {
            const PlatformError error{kGameKitErrorDomain, 17, "The player has no default leaderboard."};
            completion(std::string(), &error);
        }
        else
            completion(identifier, nullptr);
    });
}
