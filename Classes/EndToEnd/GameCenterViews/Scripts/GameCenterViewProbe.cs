using ZolvaEngine;
using ZolvaEngine.SocialPlatforms;
using ZolvaEngine.SocialPlatforms.GameCenter;

// At 60 frames per second each frame is one run-loop turn; the run presses Return at the start of
// each frame after one that opened a view, which closes it. Opens the achievements on three
// consecutive frames, then a named leaderboard on three more, and logs once the last view has had
// its turns to close.
public class GameCenterViewProbe : MonoBehaviour
{
    readonly GameCenterPlatform m_Platform = new GameCenterPlatform();

    void Awake()
    {
        Application.targetFrameRate = 60;
    }

    void Update()
    {
        int frame = Time.frameCount;
        if (frame >= 2 && frame <= 4)
            m_Platform.ShowAchievementsUI();
        else if (frame >= 5 && frame <= 7)
            GameCenterPlatform.ShowLeaderboardUI("runs", TimeScope.Week);
        else if (frame == 12)
            Debug.Log("GameCenterViewProbe: views closed");
    }
}
