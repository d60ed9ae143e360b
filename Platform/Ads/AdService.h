#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>

class UIOverlayPanel;

// The simulated advertising service behind the two ads kits: banners and interstitials, and
// rewarded videos. Nothing leaves the process; every call is logged on one device-log line, and
// what a banner was made with is kept for tests. Placeholders are drawn over the game
// (AdPlaceholders.h): a loaded banner while it is shown, a shown interstitial until its close
// button is tapped, a shown video while its seconds count down.
//
// A load completes (or fails, when switched to fail) on the main run loop a few turns after it was
// asked for. A shown video's result reaches the main thread on a later turn, where the video kit's
// managed half takes it: a video that plays reports when its countdown has run out, one that
// cannot play on the next turn. Unscripted, loads take three turns and succeed, and videos are supported,
// ready once initialised and finish. ZOLVA_ADS sets a run's switches, as space-separated words:
//
//   load-frames=N        turns before a load completes (1 or more)
//   loads=fail           every load fails (loads=succeed is the default)
//   video=unsupported    the video kit is not supported here
//   video=not-ready      supported, but no video is ever ready
//   show-result=R        what a shown video reports: 0 failed, 1 skipped, 2 finished
//   video-seconds=N      how long a shown video plays (0 to 60; 3 by default)
//
// A value it cannot read is refused as a whole, with a log line, leaving the defaults. Tests script
// the switches directly. Main thread only.
struct AdServiceSettings
{
    int loadFrames = 3;
    bool loadsFail = false;
    bool videoSupported = true;
    bool videoReady = true;
    int showResult = 2;
    int videoSeconds = 3;
};

enum class AdLoadState
{
    Idle,
    Loading,
    Loaded,
    Failed,
};

struct AdBannerRecord
{
    std::string unitId;
    int width = 0;
    int height = 0;
    // The kit's position code: 0 top, 1 bottom.
    int position = 0;
    AdLoadState load = AdLoadState::Idle;
    bool visible = false;
};

struct AdInterstitialRecord
{
    std::string unitId;
    AdLoadState load = AdLoadState::Idle;
    int timesShown = 0;
};

class AdService
{
public:
    static AdService& Shared();

    // Back to the switches the environment gives, with no banner, interstitial or video state.
    void Reset();
    AdServiceSettings& settings() { return m_Settings; }
    // Reads switches in the ZOLVA_ADS form into settings; false, with the reason logged and
    // settings unchanged, when a word is not understood.
    static bool ParseSettings(const std::string& text, AdServiceSettings& settings);

    // Banners and interstitials are named by a handle above 0; an unknown handle is logged and
    // ignored (answers false).
    int CreateBanner(const std::string& unitId, int width, int height, int position);
    void LoadBanner(int banner);
    void ShowBanner(int banner);
    void HideBanner(int banner);
    void DestroyBanner(int banner);
    // Null once destroyed or for an unknown handle.
    const AdBannerRecord* FindBanner(int banner) const;
    int LiveBannerCount() const { return int(m_Banners.size()); }

    int CreateInterstitial(const std::string& unitId);
    void LoadInterstitial(int interstitial);
    bool IsInterstitialLoaded(int interstitial) const;
    // Shows a loaded interstitial; one that has not loaded is not shown.
    void ShowInterstitial(int interstitial);
    void DestroyInterstitial(int interstitial);
    const AdInterstitialRecord* FindInterstitial(int interstitial) const;
    int LiveInterstitialCount() const { return int(m_Interstitials.size()); }

    bool IsVideoSupported() const;
    void InitializeVideo(const std::string& gameId, bool testMode);
    bool IsVideoInitialized() const { return m_VideoInitialized; }
    // An empty placement is the default one.
    bool IsVideoReady(const std::string& placement) const;
    // The result arrives on the next turn: the scripted one, or 0 (failed) when no video was ready.
    void ShowVideo(const std::string& placement);
    // The oldest result that has arrived; false when none is waiting.
    bool TakeVideoResult(int& result);

private:
    AdService();
    // Completes the load of the ad with that handle loadFrames turns from now, unless it was
    // destroyed or loaded again in the meantime.
    template<class Record>
    void CompleteLoadLater(std::map<int, Record>& records, int handle, const char* kind);
    // Puts the banner's placeholder up while it is loaded and shown, and takes it down otherwise.
    void RefreshBannerPanel(int banner);
    void ShowFullScreen(std::shared_ptr<UIOverlayPanel> panel);

    AdServiceSettings m_Settings;
    int m_NextHandle = 1;
    // Each load has its own ticket, so a completion of an earlier load is dropped.
    int m_NextTicket = 1;
    std::map<int, AdBannerRecord> m_Banners;
    std::map<int, AdInterstitialRecord> m_Interstitials;
    std::map<int, int> m_LoadTickets;
    bool m_VideoInitialized = false;
    // Increases at every Reset, so work queued before it finds nothing to complete.
    int m_Epoch = 0;
    std::deque<int> m_VideoResults;
    std::map<int, std::shared_ptr<UIOverlayPanel>> m_BannerPanels;
    std::shared_ptr<UIOverlayPanel> m_FullScreen;
};
