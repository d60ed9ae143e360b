using System.Globalization;
using ZolvaEngine;

// A fixture of the run's end-to-end test: starts a run as soon as the game scene is up, as the home
// screen's Play button does but with the tutorial already seen, on the backdrop theme it names, and
// reports the run's end.
public class RunStarter : MonoBehaviour
{
    public int m_Theme;
    bool m_Reported;

    void Start()
    {
        GameData.Instance.m_PlayerData.m_ShowTutorial = 0;
        GameObject.Find(GameSettings.ManagerObjectName).GetComponent<GameUI>().OnPlayButton();
        GameObject.Find(GameSettings.BackdropName).GetComponent<Background>().ApplyTheme(m_Theme);
        Debug.Log("RunStarter: run started");
    }

    void Update()
    {
        Main controller = GameObject.Find(GameSettings.ManagerObjectName).GetComponent<Main>();
        if (m_Reported || controller.m_Playing)
            return;
        m_Reported = true;
        Debug.Log("RunStarter: run ended at frame " + Time.frameCount.ToString(CultureInfo.InvariantCulture) + " after " +
                  controller.m_PatternCount.ToString(CultureInfo.InvariantCulture) + " patterns with score " +
                  controller.m_Score.ToString(CultureInfo.InvariantCulture));
    }
}
