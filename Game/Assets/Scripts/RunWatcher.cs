using System.Globalization;
using ZolvaEngine;

// A fixture of the screens' end-to-end test: reports, once, the frame on which a run started.
public class RunWatcher : MonoBehaviour
{
    bool m_Reported;

    void Update()
    {
        Main controller = GameObject.Find(GameSettings.ManagerObjectName).GetComponent<Main>();
        if (m_Reported || !controller.m_Playing)
            return;
        m_Reported = true;
        Debug.Log("RunWatcher: run started at frame " + Time.frameCount.ToString(CultureInfo.InvariantCulture));
    }
}
