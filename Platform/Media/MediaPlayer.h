#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaObservation.h"
#include "Platform/Media/MediaTime.h"

// Players and their items. A player's time runs on the media clock (MediaClockNow) at its rate;
// nothing is decoded or heard here: sound is not played and pictures reach the screen only
// through asset readers. Main thread only.

// Posted on the default notification centre, with the item as object, when a playing item's
// time reaches its duration.
extern const char* const MediaPlayerItemDidPlayToEndTimeNotification;

// An audio mix: per audio track, the volume from a time on. Recorded on the item; no sound plays.
struct MediaAudioMixInputParameters
{
    int32_t trackID = 0;
    float volume = 1.0f;
    MediaTime time;
};

struct MediaAudioMix
{
    std::vector<MediaAudioMixInputParameters> inputParameters;
};

enum class MediaPlayerItemStatus : int64_t
{
    kUnknown = 0,
    kReadyToPlay = 1,
    kFailed = 2,
};

// One playing of an asset. Its status, observable as "status", stays unknown until a player takes
// the item; one run-loop turn later it becomes ready (the asset's keys loaded and it is playable)
// or failed (with the asset's error).
class MediaPlayerItem : public MediaObservable, public std::enable_shared_from_this<MediaPlayerItem>
{
public:
    static std::shared_ptr<MediaPlayerItem> Create(std::shared_ptr<MediaAsset> asset);

    const std::shared_ptr<MediaAsset>& asset() const { return m_Asset; }
    MediaPlayerItemStatus status() const { return m_Status; }
    const std::shared_ptr<MediaError>& error() const { return m_Error; }
    // Invalid until ready.
    MediaTime duration() const;
    const MediaAudioMix* audioMix() const { return m_HasAudioMix ? &m_AudioMix : nullptr; }
    void setAudioMix(const MediaAudioMix& mix)
    {
        m_AudioMix = mix;
        m_HasAudioMix = true;
    }

    // Called by the player that takes the item.
    void ResolveStatusLater();

protected:
    MediaChange currentValue(const std::string& keyPath) const override;

private:
    explicit MediaPlayerItem(std::shared_ptr<MediaAsset> asset) : m_Asset(std::move(asset)) {}
    void ResolveStatus();

    std::shared_ptr<MediaAsset> m_Asset;
    MediaPlayerItemStatus m_Status = MediaPlayerItemStatus::kUnknown;
    std::shared_ptr<MediaError> m_Error;
    MediaAudioMix m_AudioMix;
    bool m_HasAudioMix = false;
    bool m_Resolving = false;
};

// Plays one item at a time. Observable: "currentItem" (null or not) and "rate".
// At the item's end the rate drops to 0 and the item's played-to-end notification is posted;
// the end is noticed at the next run-loop turn after the time reaches it.
class MediaPlayer : public MediaObservable, public std::enable_shared_from_this<MediaPlayer>
{
public:
    static std::shared_ptr<MediaPlayer> Create(std::shared_ptr<MediaPlayerItem> item);
    ~MediaPlayer() override;

    const std::shared_ptr<MediaPlayerItem>& currentItem() const { return m_Item; }
    // The item starts from zero, paused or playing as the player was.
    void replaceCurrentItemWithPlayerItem(std::shared_ptr<MediaPlayerItem> item);
    float rate() const { return m_Rate; }
    void setRate(float rate);
    void play() { setRate(1.0f); }
    void pause() { setRate(0.0f); }
    // Zero without an item; never past the item's duration.
    MediaTime currentTime() const;
    void seekToTime(MediaTime time);
    bool allowsExternalPlayback = true;

protected:
    MediaChange currentValue(const std::string& keyPath) const override;

private:
    MediaPlayer() = default;
    double ElapsedSeconds() const;
    void Rebase(double seconds);
    void ScheduleEndCheck();
    void CheckEnd();

    std::shared_ptr<MediaPlayerItem> m_Item;
    float m_Rate = 0.0f;
    // The time at m_AnchorClock on the media clock.
    double m_AnchorSeconds = 0;
    double m_AnchorClock = 0;
    bool m_EndCheckScheduled = false;
};

// Every live player, for the audio route's changes.
std::vector<std::shared_ptr<MediaPlayer>> MediaLivePlayers();
