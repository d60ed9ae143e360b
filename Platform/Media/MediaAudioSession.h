#pragma once

// The application's audio session. No sound is played here: activation is recorded, and the
// route (where sound would go) changes only when a test scripts it. Main thread only.

// Posted on the default notification centre, with the session as object, after a route change.
extern const char* const MediaAudioSessionRouteChangeNotification;

class MediaAudioSession
{
public:
    static MediaAudioSession& shared();
    // Always succeeds here.
    bool setActive(bool active);
    bool isActive() const { return m_Active; }

private:
    bool m_Active = false;
};

namespace MediaKitScript
{
// A route change, as when headphones are unplugged: when the old route is gone, every playing
// player and movie controller pauses first; then the notification is posted.
void ChangeAudioRoute(bool oldRouteGone);
// Forgets the session's activation and the switches of the stand-in (see MediaAssetReader.h).
void Reset();
} // namespace MediaKitScript
