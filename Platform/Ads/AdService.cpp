#include "Platform/Ads/AdService.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "Platform/Ads/AdPlaceholders.h"
#include "Platform/Foundation/DeviceLog.h"
#include "Platform/UIKit/UIApplication.h"

namespace
{
const char* LoadStateName(AdLoadState state)
{
    switch (state)
    {
        case AdLoadState::Idle:
            return "idle";
        case AdLoadState::Loading:
            return "loading";
        case AdLoadState::Loaded:
            return "loaded";
        case AdLoadState::Failed:
            return "failed";
    }
    return "?";
}

bool ParseInteger(const std::string& text, int low, int high, int& value)
{
    char* end = nullptr;
    errno = 0;
    const long parsed = strtol(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = int(parsed);
    return true;
}

// Runs work after the given number of run-loop turns (1: the next turn).
void AfterTurns(int turns, std::function<void()> work)
{
    if (turns <= 1)
    {
        UIApplication::shared().performOnMainThread(std::move(work));
        return;
    }
    UIApplication::shared().performOnMainThread(
        [turns, work = std::move(work)]() mutable { AfterTurns(turns - 1, std::move(work)); });
}
}

AdService& AdService::Shared()
{
    static AdService service;
    return service;
}

AdService::AdService()
{
    Reset();
}

void AdService::Reset()
{
    ++m_Epoch;
    for (const auto& [handle, panel] : m_BannerPanels)
        UISystemOverlay::Shared().Dismiss(panel.get());
    m_BannerPanels.clear();
    if (m_FullScreen)
        UISystemOverlay::Shared().Dismiss(m_FullScreen.get());
    m_FullScreen.reset();
    m_Settings = AdServiceSettings();
    if (const char* text = getenv("ZOLVA_ADS"); text != nullptr && text[0] != '\0')
        ParseSettings(text, m_Settings);
    m_Banners.clear();
    m_Interstitials.clear();
    m_LoadTickets.clear();
    m_VideoInitialized = false;
    m_VideoResults.clear();
}

bool AdService::ParseSettings(const std::string& text, AdServiceSettings& settings)
{
    AdServiceSettings parsed = settings;
    std::istringstream words(text);
    for (std::string word; words >> word;)
    {
        const size_t equals = word.find('=');
        const std::string key = word.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : word.substr(equals + 1);
        bool understood = true;
        if (key == "load-frames")
            understood = ParseInteger(value, 1, 600, parsed.loadFrames);
        else if (key == "loads" && (value == "fail" || value == "succeed"))
            parsed.loadsFail = value == "fail";
        else if (key == "video" && (value == "unsupported" || value == "not-ready" || value == "ready"))
        {
            parsed.videoSupported = value != "unsupported";
            parsed.videoReady = value == "ready";
        }
        else if (key == "show-result")
            understood = ParseInteger(value, 0, 2, parsed.showResult);
        else if (key == "video-seconds")
            understood = ParseInteger(value, 0, 60, parsed.videoSeconds);
        else
            understood = false;
        if (!understood)
        {
            DeviceLog("Ads settings \"%s\": not understood: %s", text.c_str(), word.c_str());
            return false;
        }
    }
    settings = parsed;
    return true;
}

template<class Record>
void AdService::CompleteLoadLater(std::map<int, Record>& records, int handle, const char* kind)
{
    const int ticket = m_NextTicket++;
    m_LoadTickets[handle] = ticket;
    records[handle].load = AdLoadState::Loading;
    const int epoch = m_Epoch;
    AfterTurns(m_Settings.loadFrames, [this, &records, handle, ticket, epoch, kind] {
        if (epoch != m_Epoch)
            return;
        const auto found = records.find(handle);
        const auto current = m_LoadTickets.find(handle);
        if (found == records.end() || current == m_LoadTickets.end() || current->second != ticket)
            return;
        found->second.load = m_Settings.loadsFail ? AdLoadState::Failed : AdLoadState::Loaded;
        DeviceLog("Ads: %s %d %s", kind, handle, LoadStateName(found->second.load));
        if (m_Banners.count(handle) != 0)
            RefreshBannerPanel(handle);
    });
}

int AdService::CreateBanner(const std::string& unitId, int width, int height, int position)
{
    const int handle = m_NextHandle++;
    AdBannerRecord& banner = m_Banners[handle];
    banner.unitId = unitId;
    banner.width = width;
    banner.height = height;
    banner.position = position;
    DeviceLog("Ads: create banner %d unit %s size %dx%d position %d", handle, unitId.c_str(), width, height, position);
    return handle;
}

void AdService::LoadBanner(int banner)
{
    DeviceLog("Ads: load banner %d", banner);
    if (m_Banners.count(banner) != 0)
        CompleteLoadLater(m_Banners, banner, "banner");
}

void AdService::ShowBanner(int banner)
{
    DeviceLog("Ads: show banner %d", banner);
    if (const auto found = m_Banners.find(banner); found != m_Banners.end())
        found->second.visible = true;
    RefreshBannerPanel(banner);
}

void AdService::HideBanner(int banner)
{
    DeviceLog("Ads: hide banner %d", banner);
    if (const auto found = m_Banners.find(banner); found != m_Banners.end())
        found->second.visible = false;
    RefreshBannerPanel(banner);
}

void AdService::DestroyBanner(int banner)
{
    DeviceLog("Ads: destroy banner %d", banner);
    m_Banners.erase(banner);
    m_LoadTickets.erase(banner);
    RefreshBannerPanel(banner);
}

void AdService::RefreshBannerPanel(int banner)
{
    const auto found = m_Banners.find(banner);
    const bool shown = found != m_Banners.end() && found->second.visible && found->second.load == AdLoadState::Loaded;
    const auto panel = m_BannerPanels.find(banner);
    if (shown && panel == m_BannerPanels.end())
    {
        auto placeholder = std::make_shared<AdBannerPanel>(found->second.width, found->second.height, found->second.position);
        UISystemOverlay::Shared().Show(placeholder);
        m_BannerPanels[banner] = std::move(placeholder);
    }
    else if (!shown && panel != m_BannerPanels.end())
    {
        UISystemOverlay::Shared().Dismiss(panel->second.get());
        m_BannerPanels.erase(panel);
    }
}

void AdService::ShowFullScreen(std::shared_ptr<UIOverlayPanel> panel)
{
    if (m_FullScreen)
        UISystemOverlay::Shared().Dismiss(m_FullScreen.get());
    m_FullScreen = std::move(panel);
    UISystemOverlay::Shared().Show(m_FullScreen);
}

const AdBannerRecord* AdService::FindBanner(int banner) const
{
    const auto found = m_Banners.find(banner);
    return found != m_Banners.end() ? &found->second : nullptr;
}

int AdService::CreateInterstitial(const std::string& unitId)
{
    const int handle = m_NextHandle++;
    m_Interstitials[handle].unitId = unitId;
    DeviceLog("Ads: create interstitial %d unit %s", handle, unitId.c_str());
    return handle;
}

void AdService::LoadInterstitial(int interstitial)
{
    DeviceLog("Ads: load interstitial %d", interstitial);
    if (m_Interstitials.count(interstitial) != 0)
        CompleteLoadLater(m_Interstitials, interstitial, "interstitial");
}

bool AdService::IsInterstitialLoaded(int interstitial) const
{
    const AdInterstitialRecord* record = FindInterstitial(interstitial);
    const bool loaded = record != nullptr && record->load == AdLoadState::Loaded;
    DeviceLog("Ads: interstitial %d loaded: %s", interstitial, loaded ? "yes" : "no");
    return loaded;
}

void AdService::ShowInterstitial(int interstitial)
{
    const auto found = m_Interstitials.find(interstitial);
    const bool shown = found != m_Interstitials.end() && found->second.load == AdLoadState::Loaded;
    DeviceLog("Ads: show interstitial %d%s", interstitial, shown ? "" : " (not loaded, not shown)");
    if (!shown)
        return;
    ++found->second.timesShown;
    const int epoch = m_Epoch;
    ShowFullScreen(std::make_shared<AdFullScreenPanel>(AdFullScreenPanel::Kind::Interstitial, 0, [this, interstitial, epoch] {
        DeviceLog("Ads: interstitial %d closed", interstitial);
        if (epoch == m_Epoch)
            m_FullScreen.reset();
    }));
}

void AdService::DestroyInterstitial(int interstitial)
{
    DeviceLog("Ads: destroy interstitial %d", interstitial);
    m_Interstitials.erase(interstitial);
    m_LoadTickets.erase(interstitial);
}

const AdInterstitialRecord* AdService::FindInterstitial(int interstitial) const
{
    const auto found = m_Interstitials.find(interstitial);
    return found != m_Interstitials.end() ? &found->second : nullptr;
}

bool AdService::IsVideoSupported() const
{
    DeviceLog("Ads: video supported: %s", m_Settings.videoSupported ? "yes" : "no");
    return m_Settings.videoSupported;
}

void AdService::InitializeVideo(const std::string& gameId, bool testMode)
{
    DeviceLog("Ads: initialize video game %s test mode %s", gameId.c_str(), testMode ? "on" : "off");
    m_VideoInitialized = m_Settings.videoSupported;
}

bool AdService::IsVideoReady(const std::string& placement) const
{
    const bool ready = m_VideoInitialized && m_Settings.videoReady;
    DeviceLog("Ads: video ready for placement \"%s\": %s", placement.c_str(), ready ? "yes" : "no");
    return ready;
}

void AdService::ShowVideo(const std::string& placement)
{
    const bool ready = m_VideoInitialized && m_Settings.videoReady;
    const int result = ready ? m_Settings.showResult : 0;
    DeviceLog("Ads: show video placement \"%s\" result %d", placement.c_str(), result);
    const int epoch = m_Epoch;
    if (!ready || result == 0)
    {
        UIApplication::shared().performOnMainThread([this, result, epoch] {
            if (epoch == m_Epoch)
                m_VideoResults.push_back(result);
        });
        return;
    }
    // The result reaches the main thread once the placeholder's countdown has run out.
    ShowFullScreen(std::make_shared<AdFullScreenPanel>(AdFullScreenPanel::Kind::Video, m_Settings.videoSeconds, [this, result, epoch] {
        if (epoch != m_Epoch)
            return;
        DeviceLog("Ads: video ended");
        m_FullScreen.reset();
        m_VideoResults.push_back(result);
    }));
}

bool AdService::TakeVideoResult(int& result)
{
    if (m_VideoResults.empty())
        return false;
    result = m_VideoResults.front();
    m_VideoResults.pop_front();
    return true;
}
