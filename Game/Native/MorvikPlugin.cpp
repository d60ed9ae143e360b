/*
 * Turns the plain C calls of the game's scripts into calls on the platform and on the store and
 * Game Center managers. Strings from the scripts are null-checked before use, and the score text
 * also goes through a bounded decimal parse. Store and Game Center calls are handed to the shared
 * managers, while the language, the review page and the share sheet are dealt with here directly.
 * No state is kept between calls.
 */
#include "Game/Native/MorvikPlugin.h"

#include <cctype>
#include <climits>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Game/Native/MorvikAlert.h"
#include "Game/Native/MorvikGCManager.h"
#include "Game/Native/MorvikStoreManager.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/DeviceLog.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/UIKit/UIActivityViewController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Runtime/ObjectModel/ScriptMessageQueue.h"

namespace
{
// The nineteenth animal is sold as "Animal_025"; no product carries the number 019.
const char* const kProductIdentifiers[] = {
    "Animal_001",
    "Animal_002",
    "Animal_003",
    "Animal_004",
    "Animal_005",
    "Animal_006",
    "Animal_007",
    "Animal_008",
    "Animal_009",
    "Animal_010",
    "Animal_011",
    "Animal_012",
    "Animal_013",
    "Animal_014",
    "Animal_015",
    "Animal_016",
    "Animal_017",
    "Animal_018",
    "Animal_025",
    "Animal_020",
    "Animal_021",
    "Animal_022",
    "Animal_023",
    "Animal_024",
    "RADAnimal",
};

// The store's host is a setting of the bundle's Info.plist.
const char kReviewHostKey[] = "MorvikReviewHost";
const char kDefaultReviewHost[] = "itunes.apple.com";

// Building a std::string from a null pointer is undefined, so null becomes the empty string here.
// The result is a copy and does not depend on the script's buffer once the call is over.
std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

// The platform's decimal parse: leading blanks, a sign, the leading digits; 0 without digits,
// clamped to the 32-bit range.
int32_t IntValue(const std::string& text)
{
    const char* p = text.c_str();
    // isspace needs a value in the unsigned char range; without the cast, UTF-8 bytes above 127
    // could arrive as negative numbers.
    while (isspace(static_cast<unsigned char>(*p)))
        ++p;
    // strtoll stops at the end of its own range, so even a number too long for 64 bits lands on
    // the right side of the two checks below. "99999999999" fits 64 bits, exceeds INT_MAX and
    // comes back as 2147483647.
    const long long value = strtoll(p, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int32_t>(value);
}

// Null stands for both a missing delegate and a delegate without a root controller.
UIViewController* RootViewController()
{
    UIApplicationDelegate* delegate = UIApplication::shared().delegate();
    return delegate != nullptr ? delegate->rootViewController() : nullptr;
}

// A cancelled share leaves one log line; a completed one also raises the alert. The activity type,
// the returned items and the error are not looked at.
void MorvikShareCompleted(const std::string& activityType, bool completed, const std::vector<std::string>& returnedItems,
                          const PlatformError* error)
{
    if (!completed)
    {
        DeviceLog("cancel");
        return;
    }
    DeviceLog("completed");
    MorvikShowAlert("Completed", "Share succeed!", "Close");
}
}

extern "C"
{
    void MorvikRequestLanguage()
    {
        const std::string language = Locale::preferredLanguages()[0];
        QueueScriptMessage("Script", "language", language.c_str());
    }

    void MorvikRestorePurchases()
    {
        MorvikStoreManager::sharedInstance()->restoreTransaction();
    }

    void MorvikRequestProducts()
    {
        MorvikStoreManager::sharedInstance()->requestProductData(
            std::vector<std::string>(std::begin(kProductIdentifiers), std::end(kProductIdentifiers)));
    }

    void MorvikBuyProduct(const char* productIdentifier)
    {
        MorvikStoreManager::sharedInstance()->buy(Text(productIdentifier));
    }

    void MorvikOpenReviewPage(const char* storeId)
    {
        // The default host is used when the lookup yields no value, so a plist entry can redirect
        // the page without a code change.
        const std::string host = Bundle::Main().GetInfoString(kReviewHostKey).value_or(kDefaultReviewHost);
        const std::string address =
            "itms-apps://" + host + "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=" + Text(storeId);
        UIApplication::shared().openURL(address);
    }

    void MorvikShareText(const char* text)
    {
        DeviceLog("share app");
        auto controller = std::make_shared<UIActivityViewController>(std::vector<std::string>{Text(text)});
        controller->setExcludedActivityTypes({UIActivityTypeAssignToContact, UIActivityTypePrint});
        UIViewController* root = RootViewController();
        // UIKit needs a popover's anchor before presentation, so this block runs ahead of
        // presentViewController. Where the controller has no popover, as on a phone, it is
        // skipped.
        if (UIPopoverPresentationController* popover = controller->popoverPresentationController())
        {
            // Points at the middle of the bottom edge of the view holding the game's view.
            UIView* source = root != nullptr && root->view() ? root->view()->superview() : nullptr;
            popover->setSourceView(source);
            // Without a source view the bounds are zero and the anchor falls at the origin. A
            // container of 768 by 1024 gives a one-point anchor at (384, 1024).
            const CGRect bounds = source != nullptr ? source->bounds() : CGRect();
            popover->setSourceRect(CGRect{{bounds.size.width / 2, bounds.size.height}, {1, 1}});
            popover->setPermittedArrowDirections(UIPopoverArrowDirectionAny);
            if (popover->sourceView() != nullptr)
                popover->sourceView()->translatesAutoresizingMaskIntoConstraints = false;
        }
        if (root != nullptr)
            root->presentViewController(controller, true, nullptr);
        controller->setCompletionWithItemsHandler(&MorvikShareCompleted);
    }

    void MorvikGameCenterLogin()
    {
        // The controller first: a sign-in view handed over while the handler is being installed is
        // presented on it rather than on nothing.
        MorvikGCManager* manager = MorvikGCManager::sharedInstance();
        manager->setGameController(RootViewController());
        manager->authenticateLocalPlayer();
    }

    void MorvikShowLeaderboard()
    {
        // True selects the leaderboard; false would open the achievements.
        MorvikGCManager::sharedInstance()->showLeaderboardAndAchievements(true);
    }

    void MorvikReportScore(const char* score)
    {
        MorvikGCManager::sharedInstance()->reportLeaderboardScore(IntValue(Text(score)));
    }
}
