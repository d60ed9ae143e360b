#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Display/CMVideoSampling.h"
#include "Platform/Media/MediaObservation.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/UIKit/UIGeometry.h"
#include "Platform/UIKit/UIView.h"

class MediaAsset;
class MediaAssetReader;
class MediaAssetReaderTrackOutput;
class MediaPlayer;
class MediaPlayerItem;
struct MediaError;

// Told when a video player is ready and when its movie has played to the end.
class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
};

// A view that shows a player's picture (its layer is a player layer).
class VideoPlayerView : public UIView
{
public:
    using UIView::UIView;
    const std::shared_ptr<MediaPlayer>& player() const { return m_Player; }
    void setPlayer(std::shared_ptr<MediaPlayer> player) { m_Player = std::move(player); }

private:
    std::shared_ptr<MediaPlayer> m_Player;
};

// Plays a movie into a view or, for files, into textures: the frame whose time has come on the
// player's clock is decoded and wrapped as a GPU texture (curFrameTexture, once per frame).
// Made with Create and kept by shared pointer, since loading completes later on the main queue.
// Main thread only.
class VideoPlayer : public MediaObserver, public std::enable_shared_from_this<VideoPlayer>
{
public:
    static std::shared_ptr<VideoPlayer> Create();
    ~VideoPlayer() override;

    // True for file URLs only.
    static bool CanPlayToTexture(const std::string& url);

    std::shared_ptr<VideoPlayerDelegate> delegate;

    // False when no asset can be made for the URL; otherwise the asset's keys load and
    // prepareAsset runs on the main queue when they have.
    bool loadVideo(const std::string& url);
    void prepareAsset(const std::shared_ptr<MediaAsset>& asset, const std::vector<std::string>& keys);

    // False until ready.
    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    // Whole seconds.
    void seekTo(float seconds);
    void seekToTimestamp(MediaTime time);
    // The texture of the frame to show now; 0 without a reader or once the frames run out.
    uint64_t curFrameTexture();
    // One mix entry per audio track; false until ready.
    bool setAudioVolume(float volume);

    bool readyToPlay() const { return _playerReady; }
    CGSize videoSize() const { return _videoSize; }
    MediaTime duration() const { return _duration; }
    // 0 while the duration is not valid.
    float durationSeconds() const;

    void unloadPlayer();

    static void reportError(const MediaError* error, const char* category);
    static void reportErrorWithString(const char* text, const char* category);

    void observeValueForKeyPath(const std::string& keyPath, const void* object, const MediaChange& change, intptr_t context) override;
    void playerItemDidReachEnd();
    void audioRouteChanged();

    const std::shared_ptr<MediaPlayer>& player() const { return _player; }
    const std::shared_ptr<MediaPlayerItem>& playerItem() const { return _playerItem; }

private:
    VideoPlayer() = default;
    bool _play(VideoPlayerView* view);
    bool prepareReader();
    void cleanupCVTextureCache();
    void cleanupAssetReader();
    void cleanupPlayer();

    std::shared_ptr<MediaPlayerItem> _playerItem;
    std::shared_ptr<MediaPlayer> _player;
    std::unique_ptr<MediaAssetReader> _reader;
    std::shared_ptr<MediaAssetReaderTrackOutput> _videoOut;
    SampleBuffer* _cmSampleBuffer = nullptr;
    CMVideoSampling _videoSampling{};
    MediaTime _duration;
    MediaTime _curTime;
    MediaTime _curFrameTimestamp;
    MediaTime _lastFrameTimestamp;
    CGSize _videoSize;
    bool _playerReady = false;
    bool _assetReady = false;
    bool _itemReady = false;
    // Set by an audio-route change; the next frame restarts the player once and clears it.
    bool _audioRouteChanged = false;
};
