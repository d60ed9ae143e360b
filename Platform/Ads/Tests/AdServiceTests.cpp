#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Ads/AdKitPlugin.h"
#include "Platform/Ads/AdService.h"
#include "Platform/UIKit/Tests/HeadlessRunLoop.h"
#include "Platform/UIKit/UISystemOverlay.h"

namespace
{
class AdServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        AdService::Shared().Reset();
        log.Take();
    }
    void TearDown() override { AdService::Shared().Reset(); }

    AdService& service = AdService::Shared();
    HeadlessRunLoop runLoop;
    DeviceLogRecorder log;
};
}

TEST_F(AdServiceTest, ABannerRecordsItsSizeAndPositionAndLoadsAfterTheScriptedTurns)
{
    service.settings().loadFrames = 3;
    const int banner = ZolvaAdsCreateBanner("banner-unit", 320, 50, 1);
    ZolvaAdsLoadBanner(banner);
    ZolvaAdsShowBanner(banner);
    const AdBannerRecord* record = service.FindBanner(banner);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ("banner-unit", record->unitId);
    EXPECT_EQ(320, record->width);
    EXPECT_EQ(50, record->height);
    EXPECT_EQ(1, record->position);
    EXPECT_TRUE(record->visible);

    runLoop.Turn(2);
    EXPECT_EQ(AdLoadState::Loading, record->load);
    runLoop.Turn();
    EXPECT_EQ(AdLoadState::Loaded, record->load);

    ZolvaAdsHideBanner(banner);
    EXPECT_FALSE(record->visible);
    ZolvaAdsDestroyBanner(banner);
    EXPECT_EQ(nullptr, service.FindBanner(banner));
    EXPECT_EQ((std::vector<std::string>{
                  "Ads: create banner " + std::to_string(banner) + " unit banner-unit size 320x50 position 1",
                  "Ads: load banner " + std::to_string(banner),
                  "Ads: show banner " + std::to_string(banner),
                  "Ads: banner " + std::to_string(banner) + " loaded",
                  "Ads: hide banner " + std::to_string(banner),
                  "Ads: destroy banner " + std::to_string(banner),
              }),
              log.Take());
}

TEST_F(AdServiceTest, AnInterstitialShowsOnlyOnceLoadedAndFailsWhenSwitchedToFail)
{
    struct Case
    {
        bool loadsFail;
        AdLoadState after;
        int timesShown;
    };
    for (const Case& c : {Case{false, AdLoadState::Loaded, 1}, Case{true, AdLoadState::Failed, 0}})
    {
        SCOPED_TRACE(c.loadsFail ? "failing" : "succeeding");
        service.settings().loadFrames = 2;
        service.settings().loadsFail = c.loadsFail;
        const int interstitial = ZolvaAdsCreateInterstitial("interstitial-unit");
        ZolvaAdsLoadInterstitial(interstitial);
        runLoop.Turn();
        EXPECT_EQ(0, ZolvaAdsIsInterstitialLoaded(interstitial));
        ZolvaAdsShowInterstitial(interstitial);
        runLoop.Turn();
        EXPECT_EQ(c.after, service.FindInterstitial(interstitial)->load);
        EXPECT_EQ(c.loadsFail ? 0 : 1, ZolvaAdsIsInterstitialLoaded(interstitial));
        ZolvaAdsShowInterstitial(interstitial);
        EXPECT_EQ(c.timesShown, service.FindInterstitial(interstitial)->timesShown);
        ZolvaAdsDestroyInterstitial(interstitial);
        EXPECT_EQ(0, service.LiveInterstitialCount());
    }
}

TEST_F(AdServiceTest, ALoadOfADestroyedAdCompletesNothing)
{
    service.settings().loadFrames = 1;
    const int interstitial = ZolvaAdsCreateInterstitial("unit");
    ZolvaAdsLoadInterstitial(interstitial);
    ZolvaAdsDestroyInterstitial(interstitial);
    runLoop.Turn(2);
    EXPECT_EQ(nullptr, service.FindInterstitial(interstitial));
    for (const std::string& line : log.Take())
        EXPECT_EQ(std::string::npos, line.find("loaded")) << line;
}

TEST_F(AdServiceTest, AShownVideoReportsItsResultOnceItsPlaceholderHasPlayed)
{
    struct Case
    {
        const char* settings;
        bool initialize;
        int supported;
        int ready;
        int result;
        // Turns of the headless clock (60 a second) the placeholder stays up; 0 when none shows.
        int playTurns;
    };
    const Case cases[] = {
        {"", true, 1, 1, 2, 180},
        {"show-result=1 video-seconds=1", true, 1, 1, 1, 60},
        {"show-result=0", true, 1, 1, 0, 0},
        {"", false, 1, 0, 0, 0},
        {"video=not-ready", true, 1, 0, 0, 0},
        {"video=unsupported", true, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.settings) + (c.initialize ? " initialised" : " not initialised"));
        service.Reset();
        ASSERT_TRUE(AdService::ParseSettings(c.settings, service.settings()));
        EXPECT_EQ(c.supported, ZolvaVideoAdsIsSupported());
        if (c.initialize)
            ZolvaVideoAdsInitialize("video-game", 0);
        EXPECT_EQ(c.ready, ZolvaVideoAdsIsReady(nullptr));
        ZolvaVideoAdsShow(nullptr);
        int result = -1;
        EXPECT_EQ(0, ZolvaVideoAdsTakeShowResult(&result)) << "not on the turn of the show";
        EXPECT_EQ(c.playTurns > 0 ? 1u : 0u, UISystemOverlay::Shared().panels().size());
        EXPECT_EQ(c.playTurns > 0, UISystemOverlay::Shared().TakesInput());
        if (c.playTurns > 0)
        {
            runLoop.Turn(c.playTurns);
            EXPECT_EQ(0, ZolvaVideoAdsTakeShowResult(&result)) << "not while the video plays";
            EXPECT_EQ(1u, UISystemOverlay::Shared().panels().size());
        }
        runLoop.Turn();
        EXPECT_TRUE(UISystemOverlay::Shared().panels().empty());
        EXPECT_EQ(1, ZolvaVideoAdsTakeShowResult(&result));
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(0, ZolvaVideoAdsTakeShowResult(&result));
    }
}

TEST_F(AdServiceTest, SettingsAreReadWholeOrNotAtAll)
{
    struct Case
    {
        const char* text;
        bool accepted;
        int loadFrames;
        bool loadsFail;
        bool videoSupported;
        bool videoReady;
        int showResult;
    };
    const Case cases[] = {
        {"", true, 3, false, true, true, 2},
        {"load-frames=5 loads=fail video=not-ready show-result=1", true, 5, true, true, false, 1},
        {"video=unsupported", true, 3, false, false, false, 2},
        {"load-frames=0", false, 3, false, true, true, 2},
        {"loads=fail show-result=3", false, 3, false, true, true, 2},
        {"banner=big", false, 3, false, true, true, 2},
        {"load-frames=2x", false, 3, false, true, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        AdServiceSettings settings;
        EXPECT_EQ(c.accepted, AdService::ParseSettings(c.text, settings));
        EXPECT_EQ(c.loadFrames, settings.loadFrames);
        EXPECT_EQ(c.loadsFail, settings.loadsFail);
        EXPECT_EQ(c.videoSupported, settings.videoSupported);
        EXPECT_EQ(c.videoReady, settings.videoReady);
        EXPECT_EQ(c.showResult, settings.showResult);
    }
}
