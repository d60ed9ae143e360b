using System.Threading;
using ZolvaEngine;
using ZolvaEngine.SocialPlatforms.GameCenter;

// Signs in on its first frame; once signed in, reports a score. Each answer logs its frame and
// whether it came in a later frame than its request. While an answer is awaited every frame gives
// up a little time, so that the service's thread gets to run on a busy machine before the run's
// fast headless frames are used up.
public class SocialProbe : MonoBehaviour
{
    readonly GameCenterPlatform m_Platform = new GameCenterPlatform();
    bool m_Waiting;

    void Start()
    {
        int asked = Time.frameCount;
        m_Waiting = true;
        Debug.Log("SocialProbe: signing in");
        m_Platform.Authenticate(m_Platform.localUser, signedIn => {
            Debug.Log("SocialProbe: signed in " + signedIn + " as " + m_Platform.localUser.userName + ", later frame " + (Time.frameCount > asked));
            int reportedAt = Time.frameCount;
            m_Platform.ReportScore(1234, "runs", reported => {
                Debug.Log("SocialProbe: score reported " + reported + ", later frame " + (Time.frameCount > reportedAt));
                m_Waiting = false;
            });
        });
    }

    void Update()
    {
        if (m_Waiting)
            Thread.Sleep(10);
    }
}
