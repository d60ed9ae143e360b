using System.Threading;
using ZolvaEngine;
using ZolvaEngine.UI;

// Starts the images' colour tweens once start-up's long frames are over and follows the first
// one frame by frame. The tweens run on real time and each frame here lasts at least 4 ms, so a
// 0.4 s tween ends within 100 frames however fast the machine; how many steps it takes depends
// on the machine, its direction does not.
public class TweenDriver : MonoBehaviour
{
    const float k_Duration = 0.4f;
    const int k_StartFrame = 10;
    const int k_ReplaceFrame = 12;

    public Image all;
    public Image alpha;
    public Image rgb;
    public Image scaled;
    public Image instant;
    public Image replaced;
    public Image inactive;

    static readonly Color k_Blue = new Color(0, 0, 1, 1);
    static readonly Color k_Magenta = new Color(1, 0, 1, 1);
    static readonly Color k_Cyan = new Color(0, 1, 1, 1);

    int m_Frame;
    int m_Steps;
    bool m_Monotonic = true;
    Color m_Last = Color.white;
    bool m_Done;

    static string Show(Color c)
    {
        return "(" + c.r.ToString("0.00") + ", " + c.g.ToString("0.00") + ", " + c.b.ToString("0.00") + ", " + c.a.ToString("0.00") + ")";
    }

    void StartTweens()
    {
        all.CrossFadeColor(k_Blue, k_Duration, true, true);
        alpha.CrossFadeAlpha(0, k_Duration, true);
        rgb.CrossFadeColor(new Color(0.5f, 0.5f, 0.5f, 0), k_Duration, true, false, true);
        scaled.CrossFadeColor(Color.black, 0.05f, false, true);
        instant.CrossFadeColor(Color.yellow, 0, true, true);
        Debug.Log("TweenDriver: instant at once " + Show(instant.canvasRenderer.GetColor()));
        replaced.CrossFadeColor(Color.black, 100, true, true);
        inactive.CrossFadeColor(k_Cyan, 100, true, true);
        Debug.Log("TweenDriver: inactive at once " + Show(inactive.canvasRenderer.GetColor()));
    }

    void Update()
    {
        Thread.Sleep(4);
        ++m_Frame;
        if (m_Frame == k_StartFrame)
            StartTweens();
        if (m_Frame == k_ReplaceFrame)
        {
            replaced.CrossFadeColor(k_Magenta, k_Duration, true, true);
            inactive.gameObject.SetActive(true);
        }
        if (m_Frame < k_StartFrame || m_Done)
            return;

        // White to blue: red and green fall together, blue and alpha stay whole.
        Color c = all.canvasRenderer.GetColor();
        if (c.r > m_Last.r || c.g != c.r || c.b != 1 || c.a != 1)
            m_Monotonic = false;
        if (c.r > 0 && c.r < 1)
            ++m_Steps;
        m_Last = c;
        if (c.r == 0)
        {
            m_Done = true;
            Debug.Log("TweenDriver: all blue after " + (m_Steps > 1 ? "several" : m_Steps.ToString()) + " steps, monotonic " + m_Monotonic);
            Debug.Log("TweenDriver: scaled " + Show(scaled.canvasRenderer.GetColor()));
        }
    }
}
