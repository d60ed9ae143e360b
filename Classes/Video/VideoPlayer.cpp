/*
 * Loads a movie asset, then plays it through a platform media player, either into a view or as
 * decoded frames wrapped in GPU textures. Loading is asynchronous: loadVideo starts it,
 * prepareAsset builds the item and the player on the main queue, and observeValueForKeyPath raises
 * _playerReady once both the item's status and the player's current item have been reported.
 * Starting playback before that fails. For textures, a separate asset reader supplies the pictures
 * while the player supplies the clock, and curFrameTexture brings the two together at each call.
 * unloadPlayer undoes all of it and also serves the destructor.
 */
#include "Classes/Video/VideoPlayer.h"

#include "Platform/Foundation/MainRunLoop.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Media/MediaAssetReader.h"
#include "Platform/Media/MediaAudioSession.h"
#include "Platform/Media/MediaPlayer.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
// Observation contexts: the item's status and the player's current item.
constexpr intptr_t kItemStatusContext = 1;
constexpr intptr_t kPlayerItemContext = 2;

bool IsFileURLText(const std::string& url)
{
    return url.rfind("file://", 0) == 0;
}
} // namespace

std::shared_ptr<VideoPlayer> VideoPlayer::Create()
{
    // The constructor is private, which rules out make_shared. The object must be owned by a
    // shared pointer from the start, because loadVideo calls weak_from_this.
    return std::shared_ptr<VideoPlayer>(new VideoPlayer());
}

VideoPlayer::~VideoPlayer()
{
    // The observers are registered with a raw this, so they have to be removed before the object
    // is gone.
    unloadPlayer();
}

bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    return IsFileURLText(url);
}

bool VideoPlayer::loadVideo(const std::string& url)
{
    std::shared_ptr<MediaAsset> asset = MediaAsset::Create(url);
    if (!asset)
        return false;
    const std::vector<std::string> keys = {"tracks", "playable"};
    // A weak reference lets the owner drop the player while the asset still loads: lock then gives
    // null and the result is discarded. A true return therefore means only that loading has begun.
    std::weak_ptr<VideoPlayer> weak = weak_from_this();
    // Loading completes on a worker; nothing is touched until the main queue runs it.
    asset->loadValuesAsynchronously(keys, [weak, asset, keys] {
        PostToMainRunLoop([weak, asset, keys] {
            if (auto player = weak.lock())
                player->prepareAsset(asset, keys);
        });
    });
    return true;
}

void VideoPlayer::prepareAsset(const std::shared_ptr<MediaAsset>& asset, const std::vector<std::string>& keys)
{
    // The checks come before any change of state, so an asset that fails to load or cannot be
    // played leaves the present item and player as they were.
    for (const std::string& key : keys)
    {
        std::shared_ptr<MediaError> error;
        if (asset->statusOfValueForKey(key, &error) == MediaKeyStatus::kFailed)
        {
            reportError(error.get(), "prepareAsset");
            return;
        }
    }
    if (!asset->isPlayable())
    {
        reportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }

    if (_playerItem)
    {
        // The old item's observations are taken off while the pointer to it is still held; after
        // the reset it could no longer be reached through this member.
        _playerItem->removeObserver(this, "status");
        NotificationCenter::Default().RemoveObserver(this, MediaPlayerItemDidPlayToEndTimeNotification);
        _playerItem.reset();
    }

    _playerItem = MediaPlayerItem::Create(asset);
    _playerItem->addObserver(this, "status", kMediaObservingOptionNew | kMediaObservingOptionInitial, kItemStatusContext);
    // The raw pointer is only compared, never dereferenced. It filters out end notifications
    // posted for other items, since the observer is registered by name alone.
    const MediaPlayerItem* item = _playerItem.get();
    NotificationCenter::Default().AddObserver(this, MediaPlayerItemDidPlayToEndTimeNotification, [this, item](const Notification& n) {
        if (n.object == item)
            playerItemDidReachEnd();
    });

    // The player is made on the first load and reused by later ones, so its own observers and the
    // route observer are registered once per player.
    if (!_player)
    {
        _player = MediaPlayer::Create(_playerItem);
        _player->addObserver(this, "currentItem", kMediaObservingOptionNew | kMediaObservingOptionInitial, kPlayerItemContext);
        _player->allowsExternalPlayback = false;
        MediaAudioSession::shared().setActive(true);
        NotificationCenter::Default().AddObserver(this, MediaAudioSessionRouteChangeNotification,
                                                  [this](const Notification&) { audioRouteChanged(); });
    }

    // A reused player still holds the previous item and is given the new one; a player that
    // already holds this item is just sent back to the start.
    if (_player->currentItem() != _playerItem)
        _player->replaceCurrentItemWithPlayerItem(_playerItem);
    else
        _player->seekToTime(kMediaTimeZero);
}

void VideoPlayer::observeValueForKeyPath(const std::string& keyPath, const void* object, const MediaChange& change, intptr_t context)
{
    // The two reports may come in either order, and the later one completes readiness. If the
    // current item comes first, _itemReady is set but _assetReady is still false, so nothing more
    // happens; when the status then turns ready, that branch finds _itemReady set and tells the
    // delegate.
    if (context == kPlayerItemContext)
    {
        if (!change.newIsNull)
        {
            _itemReady = true;
            if (_assetReady)
            {
                _playerReady = true;
                if (delegate)
                    delegate->onPlayerReady();
            }
        }
    }
    else if (context == kItemStatusContext)
    {
        const auto status = static_cast<MediaPlayerItemStatus>(change.newValue);
        if (status == MediaPlayerItemStatus::kReadyToPlay)
        {
            const std::vector<MediaAssetTrack> video = _playerItem->asset()->tracksWithMediaType(MediaType::kVideo);
            // A movie without a video track keeps the size it had.
            if (!video.empty())
                _videoSize = {video[0].naturalWidth, video[0].naturalHeight};
            _duration = _playerItem->duration();
            _assetReady = true;
            if (_itemReady)
            {
                _playerReady = true;
                if (delegate)
                    delegate->onPlayerReady();
            }
        }
        else if (status == MediaPlayerItemStatus::kFailed)
        {
            reportError(_playerItem->error().get(), "prepareAsset");
        }
    }
}

bool VideoPlayer::playToView(VideoPlayerView* view)
{
    return _play(view);
}

bool VideoPlayer::playToTexture()
{
    return _play(nullptr);
}

bool VideoPlayer::_play(VideoPlayerView* view)
{
    if (!_playerReady)
        return false;
    if (view)
        view->setPlayer(_player);
    else
        prepareReader();
    _curFrameTimestamp = _lastFrameTimestamp = kMediaTimeZero;
    _player->play();
    return true;
}

bool VideoPlayer::isPlaying() const
{
    return _playerReady && _player->rate() != 0;
}

void VideoPlayer::pause()
{
    if (_playerReady && _player->rate() != 0)
        _player->pause();
}

void VideoPlayer::resume()
{
    if (_playerReady && _player->rate() == 0)
        _player->play();
}

void VideoPlayer::rewind()
{
    seekToTimestamp(kMediaTimeZero);
}

void VideoPlayer::seekTo(float seconds)
{
    seekToTimestamp(MediaTimeMakeWithSeconds(seconds, 1));
}

void VideoPlayer::seekToTimestamp(MediaTime time)
{
    if (_player)
        _player->seekToTime(time);
    // Both marks move together, so curFrameTexture wraps no new picture until it has read a frame
    // later than this time.
    _curFrameTimestamp = _lastFrameTimestamp = time;
}

bool VideoPlayer::prepareReader()
{
    if (!_playerReady)
        return false;
    // An asset reader runs forward once and cannot be restarted, so each start of texture playback
    // makes a new one.
    cleanupAssetReader();

    const std::shared_ptr<MediaAsset>& asset = _playerItem->asset();
    if (!asset->isFileURL())
    {
        reportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }

    std::shared_ptr<MediaError> error;
    _reader = MediaAssetReader::Create(asset, &error);
    // A reader that could not be made is reported and the set-up ends: there is nothing to read.
    if (!_reader)
    {
        reportError(error.get(), "prepareReader");
        return false;
    }
    // The time range and the output have to be set before startReading; a reader does not accept
    // them afterwards.
    _reader->setTimeRange(kMediaTimeZero, _duration);

    const std::vector<MediaAssetTrack> video = asset->tracksWithMediaType(MediaType::kVideo);
    if (video.empty())
        return false;
    _videoOut = MediaAssetReaderTrackOutput::Create(video[0], kVideoBufferPixelFormat32BGRA);
    // Without copying, the reader may hand out buffers it shares, so their contents must be
    // treated as read-only.
    _videoOut->alwaysCopiesSampleData = false;

    if (!_reader->canAddOutput(*_videoOut))
    {
        reportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    _reader->addOutput(_videoOut);
    if (_reader->startReading())
    {
        cleanupCVTextureCache();
        InitVideoSampling(&_videoSampling);
    }
    else
    {
        reportError(_reader->error().get(), "prepareReader");
    }
    return false;
}

uint64_t VideoPlayer::curFrameTexture()
{
    if (!_reader)
        return 0;
    // The texture already held is the answer whenever no newer frame is due.
    uint64_t result = CurrentVideoSampleTexture(&_videoSampling);
    const MediaTime now = _player ? _player->currentTime() : kMediaTimeZero;

    // A route change that stopped playback restarts it here, once; a later pause holds.
    if (_audioRouteChanged)
    {
        _audioRouteChanged = false;
        if (_player && _player->rate() == 0)
            _player->setRate(1.0f);
    }

    // An unchanged clock means the picture is still current, so repeated calls at the same time
    // decode nothing.
    if (MediaTimeCompare(now, _curTime) == 0 || _reader->status() != MediaAssetReaderStatus::kReading)
        return result;

    _curTime = now;
    while (_reader->status() == MediaAssetReaderStatus::kReading)
    {
        // Reads until a frame lies past the clock. With the clock at 0.10 s and the last frame
        // read at 0.08 s, one read gives 0.12 s and the loop stops; a call at 0.11 s then reads
        // nothing.
        if (MediaTimeCompare(_curFrameTimestamp, _curTime) > 0)
            break;
        // copyNextSampleBuffer hands over a reference that must be released, so the previous
        // sample goes before the pointer is overwritten.
        VideoBufferRelease(_cmSampleBuffer);
        _cmSampleBuffer = _videoOut->copyNextSampleBuffer();
        if (_cmSampleBuffer == nullptr)
        {
            cleanupCVTextureCache();
            return 0;
        }
        _curFrameTimestamp = SampleBufferGetPresentationTimeStamp(_cmSampleBuffer);
    }

    // Only the last frame read becomes a texture; frames passed over while catching up are never
    // uploaded.
    if (MediaTimeCompare(_lastFrameTimestamp, _curFrameTimestamp) < 0)
    {
        _lastFrameTimestamp = _curFrameTimestamp;
        int width = 0;
        int height = 0;
        result = SampleVideoBuffer(&_videoSampling, _cmSampleBuffer, &width, &height);
        _videoSize = {double(width), double(height)};
    }
    return result;
}

bool VideoPlayer::setAudioVolume(float volume)
{
    if (!_playerReady)
        return false;
    MediaAudioMix mix;
    // The mix is built afresh for all audio tracks, with the volume set from time zero. A movie
    // without audio gets an empty mix and the answer is still true.
    for (const MediaAssetTrack& track : _playerItem->asset()->tracksWithMediaType(MediaType::kAudio))
        mix.inputParameters.push_back({track.trackID, volume, kMediaTimeZero});
    _playerItem->setAudioMix(mix);
    return true;
}

float VideoPlayer::durationSeconds() const
{
    return (_duration.flags & kMediaTimeFlagValid) ? float(MediaTimeGetSeconds(_duration)) : 0.0f;
}

void VideoPlayer::playerItemDidReachEnd()
{
    if (delegate)
        delegate->onPlayerDidFinishPlayingVideo();
}

void VideoPlayer::audioRouteChanged()
{
    // Only leaves a mark; curFrameTexture acts on it at its next call that finds a reader.
    _audioRouteChanged = true;
}

void VideoPlayer::unloadPlayer()
{
    cleanupCVTextureCache();
    cleanupAssetReader();
    cleanupPlayer();
    _videoSize = {};
    _duration = _curTime = _curFrameTimestamp = _lastFrameTimestamp = MediaTime{};
    // With the flags down, playing and volume calls return false until another load reports ready.
    _playerReady = _assetReady = _itemReady = false;
}

void VideoPlayer::cleanupCVTextureCache()
{
    VideoBufferRelease(_cmSampleBuffer);
    // Cleared so that the next cleanup or read does not release the same sample twice.
    _cmSampleBuffer = nullptr;
    FreeVideoSampling(&_videoSampling);
}

void VideoPlayer::cleanupAssetReader()
{
    if (_reader)
        _reader->cancelReading();
    _reader.reset();
    _videoOut.reset();
}

void VideoPlayer::cleanupPlayer()
{
    if (_player)
    {
        NotificationCenter::Default().RemoveObserver(this, MediaAudioSessionRouteChangeNotification);
        if (_player->currentItem())
            _player->currentItem()->removeObserver(this, "status");
        _player->removeObserver(this, "currentItem");
        _player->pause();
        _player.reset();
    }
    if (_playerItem)
    {
        _playerItem->removeObserver(this, "status");
        NotificationCenter::Default().RemoveObserver(this, MediaPlayerItemDidPlayToEndTimeNotification);
        _playerItem.reset();
    }
}

void VideoPlayer::reportError(const MediaError* error, const char* category)
{
    // A null error still prints the category, with an empty message.
    ConsolePrintf("[%s]Error: %s\n", category, error ? error->localizedDescription.c_str() : "");
    if (error && !error->localizedFailureReason.empty())
        ConsolePrintf("%s\n", error->localizedFailureReason.c_str());
}

void VideoPlayer::reportErrorWithString(const char* text, const char* category)
{
    ConsolePrintf("[%s]Error: %s\n", category, text);
}
