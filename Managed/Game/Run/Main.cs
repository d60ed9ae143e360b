using System.Globalization;
using HashTweenKit;
using ZolvaEngine;
using ZolvaEngine.UI;

// The gameplay controller on the manager object: one run of the vertical jumper. The character
// waits frozen at the origin; each tap replaces its vertical motion by an upward impulse; the
// course is built in patterns above the camera; the run ends on an obstacle or a fall below the
// camera. Other scripts read m_Playing and m_Score.
public class Main : MonoBehaviour
{
    public AudioSource m_JumpSound;
    public AudioSource m_ScoreSound;
    public AudioSource m_GameOverSound;
    public GameObject m_ScoreLinePrefab;
    public GameObject m_Player;
    public GameObject[] m_ObstaclesA;
    public GameObject[] m_ObstaclesB;
    public GameObject[] m_ObstaclesC;
    public GameObject[] m_ShadowsA;
    public GameObject[] m_ShadowsB;
    public GameObject[] m_ShadowsC;
    public GameObject m_Course;

    public float m_NextMark = 1.0f;
    public int m_PatternCount;
    public int m_Score;
    public bool m_Playing;
    public HinderType m_Pattern;
    public HinderType m_LastPattern = HinderType.Kind6;
    public float m_PatternHeight;

    const float k_JumpImpulse = 2.65f;
    // A pattern is built while the camera is closer than this to the generation mark.
    const float k_GenerationLead = 2.5f;
    // The run ends when the character falls this far below the camera.
    const float k_FallLimit = 1.5f;
    const float k_ScoreLineDepth = 6.0f;
    const float k_CameraDepth = -1.0f;
    static readonly Vector3 k_ShakeAmount = new Vector3(0.03f, 0.03f, 0f);
    // The score lines of a run's start, while every pattern is the short kind.
    const int k_EarlyScores = 3;
    // Kind 15 draws its obstacle from the first five of its family.
    const int k_ShortKindChoices = 5;

    void Start()
    {
        m_Player.GetComponent<PlayerFace>().Refresh();
    }

    void Update()
    {
        if (m_Playing && !GetComponent<GameUI>().m_TutorialPanel.activeSelf)
        {
            if (Input.GetMouseButtonDown(0))
                Jump();
            Transform camera = Camera.main.transform;
            if (camera.position.y + k_GenerationLead > m_NextMark)
                GeneratePattern();
            if (m_Player.transform.position.y < camera.position.y - k_FallLimit)
                GameOver();
        }
        // Between runs too: the counter shows the balance, the saved one before the first run.
        GameObject.Find(GameSettings.CoinCounterName).GetComponent<Text>().text =
            GameData.Instance.m_PlayerData.m_Coins.ToString(CultureInfo.InvariantCulture);
    }

    void Jump()
    {
        Rigidbody2D body = m_Player.GetComponent<Rigidbody2D>();
        body.isKinematic = false;
        body.velocity = Vector2.zero;
        body.AddForce(new Vector2(0f, k_JumpImpulse), ForceMode2D.Impulse);
        m_JumpSound.Play();
    }

    public void StartRun(bool resetBackdrop)
    {
        m_NextMark = 0.5f;
        m_PatternCount = 0;
        m_Score = 0;
        GetComponent<GameUI>().PrepareRun();
        PlaceCameraAtHome();
        if (resetBackdrop)
            GameObject.Find(GameSettings.BackdropName).GetComponent<Background>().Reset();
        ClearCourse();
        GeneratePattern();
        m_Player.GetComponent<PlayerFace>().Refresh();
        FreezePlayerAtHome();
        m_Playing = true;
    }

    public void ResetToHome()
    {
        ClearCourse();
        PlaceCameraAtHome();
        GameObject.Find(GameSettings.BackdropName).GetComponent<Background>().Reset();
        FreezePlayerAtHome();
        GameData.Instance.Save();
    }

    public void GameOver()
    {
        if (!m_Playing)
            return;
        m_Playing = false;
        m_Player.GetComponent<Rigidbody2D>().isKinematic = true;
        GetComponent<GameUI>().PaceInterstitial();
        m_GameOverSound.Play();
        HashTween.ShakePosition(Camera.main.gameObject, HashTween.Hash("amount", k_ShakeAmount));
        Transform course = m_Course.transform;
        for (int i = 0; i < course.childCount; ++i)
            HashTween.Stop(course.GetChild(i).gameObject, true);
    }

    void ClearCourse()
    {
        Transform course = m_Course.transform;
        while (course.childCount > 0)
            DestroyImmediate(course.GetChild(0).gameObject);
    }

    void PlaceCameraAtHome()
    {
        Camera camera = Camera.main;
        camera.transform.position = new Vector3(0f, 0f, k_CameraDepth);
        camera.GetComponent<CameraFollow>().m_HighestY = 0f;
    }

    void FreezePlayerAtHome()
    {
        Transform player = m_Player.transform;
        player.position = new Vector3(0f, 0f, player.position.z);
        m_Player.GetComponent<Rigidbody2D>().isKinematic = true;
    }

    public void GeneratePattern()
    {
        do
            m_Pattern = (HinderType)Random.Range(12, 16);
        while (m_Pattern == m_LastPattern);
        // The draw is made, and thrown away, during a run's first score lines too.
        if (m_Score <= k_EarlyScores)
            m_Pattern = HinderType.Kind15;
        ++m_PatternCount;
        m_LastPattern = m_Pattern;
        switch (m_Pattern)
        {
        case HinderType.Kind12:
            BuildPattern12();
            break;
        case HinderType.Kind13:
            BuildPattern13();
            break;
        case HinderType.Kind14:
            BuildPattern14();
            break;
        default:
            BuildPattern15();
            break;
        }
    }

    // The mark rises by the pattern's height and the numbered line goes on its top edge; the
    // centre of the new band is returned.
    float BeginPattern(float height)
    {
        m_PatternHeight = height;
        m_NextMark += height;
        PlaceScoreLine();
        return m_NextMark - height * 0.5f;
    }

    // The obstacle and its shadow, children of the course: the shadow a little right, a little down
    // and one unit behind.
    void PlaceObstacle(GameObject prefab, GameObject shadowPrefab, float x, float y, Quaternion? turn)
    {
        float z = m_Course.transform.position.z;
        GameObject obstacle = Instantiate(prefab);
        GameObject shadow = Instantiate(shadowPrefab);
        obstacle.transform.parent = m_Course.transform;
        shadow.transform.parent = m_Course.transform;
        obstacle.transform.position = new Vector3(x, y, z);
        shadow.transform.position = new Vector3(x + 0.05f, y - 0.05f, z + 1.0f);
        if (turn.HasValue)
        {
            obstacle.transform.localRotation = turn.Value;
            shadow.transform.localRotation = turn.Value;
        }
    }

    static Quaternion QuarterTurn
    {
        get { return Quaternion.AngleAxis(90f, Vector3.forward); }
    }

    public void BuildPattern12()
    {
        float centre = BeginPattern(3.1f);
        int i = Random.Range(0, m_ObstaclesB.Length);
        int j = Random.Range(0, m_ObstaclesC.Length);
        PlaceObstacle(m_ObstaclesB[i], m_ShadowsB[i], 0f, centre + 0.5f, QuarterTurn);
        PlaceObstacle(m_ObstaclesC[j], m_ShadowsC[j], 0f, centre - 0.5f, null);
    }

    public void BuildPattern13()
    {
        float centre = BeginPattern(2.2f);
        int i = Random.Range(0, m_ObstaclesA.Length);
        int j = Random.Range(0, m_ObstaclesB.Length);
        PlaceObstacle(m_ObstaclesA[i], m_ShadowsA[i], 0f, centre, null);
        PlaceObstacle(m_ObstaclesB[j], m_ShadowsB[j], 0f, centre, null);
    }

    public void BuildPattern14()
    {
        float centre = BeginPattern(3.2f);
        int i, j;
        do
        {
            i = Random.Range(0, m_ObstaclesC.Length);
            j = Random.Range(0, m_ObstaclesC.Length);
        } while (i == j);
        PlaceObstacle(m_ObstaclesC[i], m_ShadowsC[i], -0.3f, centre - 0.6f, null);
        Quaternion? turn = null;
        if (j == 0)
            turn = Quaternion.identity;
        else if (j == 1)
            turn = QuarterTurn;
        PlaceObstacle(m_ObstaclesC[j], m_ShadowsC[j], 0.3f, centre + 0.6f, turn);
    }

    public void BuildPattern15()
    {
        float centre = BeginPattern(1.8f);
        float v = Random.value;
        int k = Random.Range(0, k_ShortKindChoices);
        if (v < 0.5f)
            PlaceObstacle(m_ObstaclesA[k], m_ShadowsA[k], 0f, centre, null);
        else
            PlaceObstacle(m_ObstaclesC[k], m_ShadowsC[k], 0f, centre, null);
    }

    public void PlaceScoreLine()
    {
        GameObject line = Instantiate(m_ScoreLinePrefab);
        line.transform.parent = m_Course.transform;
        line.transform.position = new Vector3(0f, m_NextMark, k_ScoreLineDepth);
        NumberTool number = line.GetComponentInChildren<NumberTool>();
        number.SetAlpha(0.5f);
        number.SetSlots(m_PatternCount.ToString(CultureInfo.InvariantCulture).Length);
        number.ShowPadded(m_PatternCount);
        line.GetComponent<ScoreLine>().m_Number = m_PatternCount;
    }
}
