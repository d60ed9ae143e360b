using ZolvaEngine;

// Three backdrop segments behind the course, stacked from the lowest to the highest; the lowest
// moves above the highest as the camera climbs. Coming home draws a new theme: the segments'
// sprite and the two lights' colours.
public class Background : MonoBehaviour
{
    public GameObject m_SegmentA;
    public GameObject m_SegmentB;
    public GameObject m_SegmentC;
    public float m_Top = 1.9f;
    public float m_Step = 2.4f;
    public Sprite[] m_Themes;

    const float k_Depth = 10f;
    // A segment is recycled once the camera is this far above the middle one.
    const float k_RecycleMargin = 0.1f;

    // The two lights' colours of themes 0 to 3, as bytes; themes 4 and above keep the lights.
    static readonly int[,] k_ThemeLights = {
        { 255, 61, 6, 134, 176, 255 },
        { 255, 61, 6, 134, 176, 255 },
        { 255, 119, 191, 130, 180, 255 },
        { 235, 230, 166, 112, 204, 167 },
    };

    void Start()
    {
        Layout();
    }

    void Layout()
    {
        m_Top = 4.3f;
        m_SegmentA.transform.position = new Vector3(0f, -0.5f, k_Depth);
        m_SegmentB.transform.position = new Vector3(0f, 1.9f, k_Depth);
        m_SegmentC.transform.position = new Vector3(0f, 4.3f, k_Depth);
    }

    public void Reset()
    {
        Layout();
        ApplyTheme(Random.Range(0, m_Themes.Length));
    }

    // The theme's sprite on the three segments and its colours on the two lights.
    public void ApplyTheme(int k)
    {
        Sprite theme = m_Themes[k];
        foreach (GameObject segment in new[] { m_SegmentA, m_SegmentB, m_SegmentC })
            segment.GetComponent<SpriteRenderer>().sprite = theme;
        if (k >= k_ThemeLights.GetLength(0))
            return;
        GameObject.Find(GameSettings.FirstLightName).GetComponent<Light>().color = ThemeColor(k, 0);
        GameObject.Find(GameSettings.SecondLightName).GetComponent<Light>().color = ThemeColor(k, 3);
    }

    static Color ThemeColor(int theme, int first)
    {
        return new Color(k_ThemeLights[theme, first] / 255f, k_ThemeLights[theme, first + 1] / 255f, k_ThemeLights[theme, first + 2] / 255f);
    }

    void Update()
    {
        if (Camera.main.transform.position.y <= m_SegmentB.transform.position.y + k_RecycleMargin)
            return;
        m_Top += m_Step;
        m_SegmentA.transform.position = new Vector3(0f, m_Top, k_Depth);
        GameObject lowest = m_SegmentA;
        m_SegmentA = m_SegmentB;
        m_SegmentB = m_SegmentC;
        m_SegmentC = lowest;
    }
}
