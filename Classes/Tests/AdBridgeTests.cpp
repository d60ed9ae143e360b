/*
 * Drives the banner and interstitial wrappers through simulated ad events and checks where the
 * views land, when the player pauses and what reaches the scripts. Player calls show up at once in
 * the fixture engine's call list, while script calls wait in the pending shell events until
 * PumpPendingMainThreadEvents runs them through the managed invoker. RecordInvocation stands in as
 * that invoker and logs into one static list, which TearDown empties because the tests share it.
 */
#include "Classes/Tests/ShellTestSupport.h"

#include "Classes/Ads/ZolvaADBanner.h"
#include "Classes/Ads/ZolvaInterstitialAd.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Runtime/Player/ShellEvents.h"

namespace
{
std::vector<std::string>& InvokedMethods()
{
    // A function-local static, because the invoker is a plain function pointer and cannot carry a
    // list of its own.
    static std::vector<std::string> invoked;
    return invoked;
}

void RecordInvocation(const char* className, const char* methodName)
{
    InvokedMethods().push_back(std::string(className) + "." + methodName);
}

class AdBridgeTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_Parent = std::make_shared<UIView>(CGRect{{0, 0}, {320, 480}});
    }
    void TearDown() override
    {
        // Drains what the test left queued so that the next one starts with nothing pending. The
        // list is cleared after the pump, since a recorder still installed can add to it here.
        PumpPendingMainThreadEvents();
        SetManagedStaticInvoker(nullptr);
        InvokedMethods().clear();
        ShellTest::TearDown();
    }

    std::shared_ptr<UIView> m_Parent;
};
} // namespace

// Layout codes on both ad types: 9 is bottom (a medium rectangle also centred across), -1 the
// given centre (a banner keeps the middle across); hidden banners sit below the bottom edge.
TEST_F(AdBridgeTest, BannerLayoutCodes)
{
    struct Row
    {
        int adType;
        int32_t layout;
        bool shown;
        CGPoint center;
    };
    // The expected centres follow from the 320 by 480 parent and ads 50 (banner) or 250 (medium
    // rectangle) high: at the bottom the centre is half a height above the edge, 480 - 25 or 480 -
    // 125. A hidden ad's centre is a full height below it, so its top edge is at 480 + 25 or 480 +
    // 125, out of sight.
    const Row rows[] = {
        {ADAdTypeMediumRectangle, 9, true, {160, 480 - 125}},
        {ADAdTypeBanner, 9, true, {160, 480 - 25}},
        {ADAdTypeMediumRectangle, -1, true, {40, 70}},
        {ADAdTypeBanner, -1, true, {160, 70}},
        {ADAdTypeMediumRectangle, 0, true, {150, 125}},
        {ADAdTypeMediumRectangle, 1 | (1 << 2), true, {320 - 150, 480 - 125}},
        {ADAdTypeBanner, 2, true, {160, 25}},
        {ADAdTypeBanner, 9, false, {160, 480 + 50}},
        {ADAdTypeMediumRectangle, 9, false, {160, 480 + 250}},
    };
    for (const Row& row : rows)
    {
        ZolvaADBanner banner(m_Parent, row.layout, row.adType);
        EXPECT_EQ(banner.view()->superview(), m_Parent.get());
        // Given on every row, but it affects the expected centre only where the layout is -1.
        banner.positionForUserLayout({40, 70});
        banner.showBanner(row.shown);
        EXPECT_EQ(banner.adVisible(), row.shown);
        // Hiding works by position alone; the view's own hidden flag stays false even on the rows
        // that are not shown.
        EXPECT_FALSE(banner.view()->hidden);
        const CGPoint center = banner.view()->center();
        EXPECT_EQ(center.x, row.center.x) << row.adType << " " << row.layout;
        EXPECT_EQ(center.y, row.center.y) << row.adType << " " << row.layout;
    }
    // Each banner went out of scope at the end of its pass and must have taken its view out of the
    // parent.
    EXPECT_TRUE(m_Parent->subviews().empty());
}

// A failed load moves a shown banner below the bottom edge again.
TEST_F(AdBridgeTest, AFailedBannerHidesItself)
{
    ZolvaADBanner banner(m_Parent, 1, ADAdTypeBanner);
    banner.showBanner(true);
    // Capturing starts just before the failure, so the comparison can demand exactly one line.
    testing::internal::CaptureStdout();
    banner.view()->SimulateFailure(PlatformError{"ADErrorDomain", 3, "no inventory"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ADBannerView error: no inventory\n");
    EXPECT_FALSE(banner.adVisible());
    EXPECT_EQ(banner.view()->center().y, 480 + 50);
}

// A tap pauses the player while the ad runs and resumes it after; the next pump calls the managed
// click method; loads queue the loaded events.
TEST_F(AdBridgeTest, BannerClickPausesResumesAndReachesScripts)
{
    SetManagedStaticInvoker(&RecordInvocation);
    ZolvaADBanner banner(m_Parent, 0, ADAdTypeBanner);
    banner.view()->SimulateLoad();
    EXPECT_TRUE(GetPendingShellEvents().bannerLoaded);
    ASSERT_TRUE(banner.view()->SimulateTap(false));
    // The pause comes straight from the tap, without a pump.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"PausePlayer(1)"}));
    banner.view()->SimulateActionFinished();
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"PausePlayer(1)", "PausePlayer(0)"}));
    EXPECT_TRUE(GetPendingShellEvents().bannerClicked);

    PumpPendingMainThreadEvents();
    // The click is delivered before the load although the load was queued first.
    EXPECT_EQ(InvokedMethods(), (std::vector<std::string>{"ADBannerView.FireBannerWasClicked", "ADBannerView.FireBannerWasLoaded"}));
    EXPECT_FALSE(GetPendingShellEvents().bannerClicked);

    // An ad that leaves the application does not pause.
    ASSERT_TRUE(banner.view()->SimulateTap(true));
    // Still the one pause from the first tap.
    EXPECT_EQ(engine.Count("PausePlayer(1)"), 1);
}

// Shown twice without the view cycle in between, an interstitial pauses once; the game view's
// return resumes. A failed load reloads.
TEST_F(AdBridgeTest, InterstitialPausesOnceAndReloadsAfterAFailure)
{
    auto presenter = std::make_shared<UIViewController>();
    ZolvaInterstitialAd interstitial(presenter, true);
    interstitial.view()->SimulateLoad();
    EXPECT_TRUE(GetPendingShellEvents().interstitialLoaded);
    interstitial.show();
    // The second call must leave the presentation state at 1.
    interstitial.show();
    EXPECT_EQ(ZolvaInterstitialAd::PresentationState(), 1);
    EXPECT_NE(presenter->presentedViewController(), nullptr);
    // Posted twice in a row: the first moves the state from 1 to 2 and pauses, the second must not
    // pause again, or one resume would no longer match the pauses.
    NotificationCenter::Default().Post("kZolvaViewDidDisappear", nullptr);
    NotificationCenter::Default().Post("kZolvaViewDidDisappear", nullptr);
    EXPECT_EQ(ZolvaInterstitialAd::PresentationState(), 2);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"PausePlayer(1)"}));
    interstitial.view()->SimulateActionFinished();
    // The reappearing game view returns the state to 0, resumes the player and dismisses the ad.
    NotificationCenter::Default().Post("kZolvaViewWillAppear", nullptr);
    EXPECT_EQ(ZolvaInterstitialAd::PresentationState(), 0);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"PausePlayer(1)", "PausePlayer(0)"}));
    EXPECT_EQ(presenter->presentedViewController(), nullptr);

    // The count covers the whole process, so the test compares against its value just before the
    // failure.
    const int made = ADInterstitialAd::CreatedCount();
    testing::internal::CaptureStdout();
    interstitial.view()->SimulateFailure(PlatformError{"ADErrorDomain", 5, "server down"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ADInterstitialAd error: server down\n");
    EXPECT_EQ(ADInterstitialAd::CreatedCount(), made + 1);
    ASSERT_NE(interstitial.view(), nullptr);
    // The replacement needs the same delegate, or its events would not reach this wrapper.
    EXPECT_EQ(interstitial.view()->delegate(), &interstitial);
}
