/*
 * Simulates playback without decoding: a player's time is computed from an anchor, the media clock
 * and the rate, not counted by a timer. Taking an item starts its status resolution on the main
 * run loop, and the item's duration stays invalid until that ends in ready. While an item plays,
 * CheckEnd posts itself again each turn until the time reaches the duration, then stops the player
 * and posts the end notification. The posted blocks hold weak pointers, so pending work does not
 * keep a player or an item alive.
 */
#include "Platform/Media/MediaPlayer.h"

#include <algorithm>

#include "Platform/Foundation/MainRunLoop.h"
#include "Platform/Foundation/NotificationCenter.h"

const char* const MediaPlayerItemDidPlayToEndTimeNotification = "MediaPlayerItemDidPlayToEndTimeNotification";

namespace
{
// Player times are reported in microseconds.
constexpr int32_t kPlayerTimescale = 1000000;

std::vector<std::weak_ptr<MediaPlayer>>& LivePlayers()
{
    static std::vector<std::weak_ptr<MediaPlayer>> players;
    return players;
}
} // namespace

std::shared_ptr<MediaPlayerItem> MediaPlayerItem::Create(std::shared_ptr<MediaAsset> asset)
{
    if (!asset)
        return nullptr;
    return std::shared_ptr<MediaPlayerItem>(new MediaPlayerItem(std::move(asset)));
}

MediaTime MediaPlayerItem::duration() const
{
    return m_Status == MediaPlayerItemStatus::kReadyToPlay ? m_Asset->duration() : MediaTime{};
}

void MediaPlayerItem::ResolveStatusLater()
{
    // The flag keeps one resolution pending at a time, and a status of ready or failed is final,
    // so an item taken by a second player is not resolved again.
    if (m_Resolving || m_Status != MediaPlayerItemStatus::kUnknown)
        return;
    m_Resolving = true;
    std::weak_ptr<MediaPlayerItem> weak = shared_from_this();
    PostToMainRunLoop([weak] {
        if (auto item = weak.lock())
            item->ResolveStatus();
    });
}

void MediaPlayerItem::ResolveStatus()
{
    m_Resolving = false;
    std::shared_ptr<MediaError> error;
    switch (m_Asset->statusOfValueForKey("tracks", &error))
    {
        case MediaKeyStatus::kLoaded:
            if (m_Asset->isPlayable())
                m_Status = MediaPlayerItemStatus::kReadyToPlay;
            else
            {
                m_Status = MediaPlayerItemStatus::kFailed;
                m_Error = std::make_shared<MediaError>(MediaError{"Cannot Open", "This media format is not supported."});
            }
            break;
        case MediaKeyStatus::kFailed:
            m_Status = MediaPlayerItemStatus::kFailed;
            m_Error = error;
            break;
        case MediaKeyStatus::kUnknown:
            // Nobody asked for the asset's keys yet: the item loads them itself.
            m_Resolving = true;
            {
                // m_Resolving stays set while the load runs, so ResolveStatusLater adds no second
                // one; ResolveStatus clears it when the completion's post arrives.
                std::weak_ptr<MediaPlayerItem> weak = shared_from_this();
                m_Asset->loadValuesAsynchronously({"tracks"}, [weak] {
                    PostToMainRunLoop([weak] {
                        if (auto item = weak.lock())
                            item->ResolveStatus();
                    });
                });
            }
            return;
        case MediaKeyStatus::kLoading:
            // The keys are already being loaded, so the item looks again next turn; the flag
            // cleared above lets this post through.
            ResolveStatusLater();
            return;
    }
    didChange("status");
}

MediaChange MediaPlayerItem::currentValue(const std::string& keyPath) const
{
    if (keyPath == "status")
        return {false, static_cast<int64_t>(m_Status)};
    return {};
}

std::shared_ptr<MediaPlayer> MediaPlayer::Create(std::shared_ptr<MediaPlayerItem> item)
{
    std::shared_ptr<MediaPlayer> player(new MediaPlayer());
    std::erase_if(LivePlayers(), [](const std::weak_ptr<MediaPlayer>& live) { return live.expired(); });
    LivePlayers().push_back(player);
    player->m_AnchorClock = MediaClockNow();
    player->m_Item = std::move(item);
    if (player->m_Item)
        player->m_Item->ResolveStatusLater();
    return player;
}

MediaPlayer::~MediaPlayer()
{
    // The weak pointer to this player has already expired when its destructor runs, so this sweep
    // removes its entry too.
    std::erase_if(LivePlayers(), [](const std::weak_ptr<MediaPlayer>& live) { return live.expired(); });
}

void MediaPlayer::replaceCurrentItemWithPlayerItem(std::shared_ptr<MediaPlayerItem> item)
{
    m_Item = std::move(item);
    Rebase(0);
    if (m_Item)
        m_Item->ResolveStatusLater();
    didChange("currentItem");
    // CheckEnd stops repeating when there is no item, so a player left running without one needs
    // the check started again here.
    if (m_Rate != 0)
        ScheduleEndCheck();
}

void MediaPlayer::setRate(float rate)
{
    if (rate == m_Rate)
        return;
    // The elapsed time must be taken at the old rate. With an anchor of 2 s and 3 s of clock time
    // at rate 1 the new anchor is 5 s; setting the rate to 0 first would give 2 s.
    Rebase(ElapsedSeconds());
    m_Rate = rate;
    didChange("rate");
    if (m_Rate != 0)
        ScheduleEndCheck();
}

double MediaPlayer::ElapsedSeconds() const
{
    double seconds = m_AnchorSeconds + (MediaClockNow() - m_AnchorClock) * m_Rate;
    seconds = std::max(seconds, 0.0);
    if (m_Item)
    {
        const MediaTime duration = m_Item->duration();
        if (duration.flags & kMediaTimeFlagValid)
            seconds = std::min(seconds, MediaTimeGetSeconds(duration));
    }
    return seconds;
}

void MediaPlayer::Rebase(double seconds)
{
    m_AnchorSeconds = seconds;
    m_AnchorClock = MediaClockNow();
}

MediaTime MediaPlayer::currentTime() const
{
    if (!m_Item)
        return kMediaTimeZero;
    return MediaTimeMakeWithSeconds(ElapsedSeconds(), kPlayerTimescale);
}

void MediaPlayer::seekToTime(MediaTime time)
{
    // An invalid time counts as 0 seconds and seeks to the start. A time past the end is stored as
    // it is and limited to the duration when ElapsedSeconds reads it.
    Rebase(std::max(MediaTimeGetSeconds(time), 0.0));
    if (m_Rate != 0)
        ScheduleEndCheck();
}

MediaChange MediaPlayer::currentValue(const std::string& keyPath) const
{
    if (keyPath == "currentItem")
        return {m_Item == nullptr, 0};
    if (keyPath == "rate")
        return {false, static_cast<int64_t>(m_Rate)};
    return {};
}

void MediaPlayer::ScheduleEndCheck()
{
    if (m_EndCheckScheduled)
        return;
    m_EndCheckScheduled = true;
    std::weak_ptr<MediaPlayer> weak = shared_from_this();
    PostToMainRunLoop([weak] {
        if (auto player = weak.lock())
            player->CheckEnd();
    });
}

void MediaPlayer::CheckEnd()
{
    m_EndCheckScheduled = false;
    if (m_Rate == 0 || !m_Item)
        return;
    const MediaTime duration = m_Item->duration();
    if (!(duration.flags & kMediaTimeFlagValid) || MediaTimeCompare(currentTime(), duration) < 0)
    {
        // Looked at again next turn, while playing.
        ScheduleEndCheck();
        return;
    }
    // At rate 0 the time is the anchor alone, so the anchor moves to the duration before the rate
    // drops; otherwise the time would fall back to the last anchor.
    Rebase(MediaTimeGetSeconds(duration));
    m_Rate = 0;
    didChange("rate");
    std::shared_ptr<MediaPlayerItem> item = m_Item;
    NotificationCenter::Default().Post(MediaPlayerItemDidPlayToEndTimeNotification, item.get());
}

std::vector<std::shared_ptr<MediaPlayer>> MediaLivePlayers()
{
    std::vector<std::shared_ptr<MediaPlayer>> players;
    for (const auto& weak : LivePlayers())
        if (auto player = weak.lock())
            players.push_back(player);
    return players;
}
