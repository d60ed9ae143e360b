/*
 * Keeps the audio session's active flag and plays out scripted route changes. ChangeAudioRoute
 * pauses the live players and movie controllers before it posts the notification, so the handlers
 * run after the pauses. Reset clears the flag and both asset reader switches.
 */
#include "Platform/Media/MediaAudioSession.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Media/MediaAssetReader.h"
#include "Platform/Media/MediaPlayer.h"
#include "Platform/Media/MoviePlayerController.h"

const char* const MediaAudioSessionRouteChangeNotification = "MediaAudioSessionRouteChangeNotification";

MediaAudioSession& MediaAudioSession::shared()
{
    static MediaAudioSession session;
    return session;
}

bool MediaAudioSession::setActive(bool active)
{
    m_Active = active;
    return true;
}

namespace MediaKitScript
{
void ChangeAudioRoute(bool oldRouteGone)
{
    if (oldRouteGone)
    {
        // MediaLivePlayers returns owning pointers, so a player stays alive through this loop even
        // if a rate observer lets go of it.
        for (const auto& player : MediaLivePlayers())
            player->pause();
        for (const auto& movie : MoviePlayerController::LiveControllers())
            movie->pause();
    }
    NotificationCenter::Default().Post(MediaAudioSessionRouteChangeNotification, &MediaAudioSession::shared());
}

void Reset()
{
    MediaAudioSession::shared().setActive(false);
    SetAssetReaderCreationFails(false);
    SetAssetReaderRefusesOutputs(false);
}
} // namespace MediaKitScript
