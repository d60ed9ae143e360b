using System.Globalization;
using ZolvaEngine;

// Sends its agent to the goal and logs the walk under its label: where it is at frames 60 and 120,
// where it crosses x = 0, any frame it stands inside the hole (on ground that has it) or inside the
// blocker once that is there, and the frame it arrives. With a blocker it activates it at frame 30; with a next scene it
// loads that at frame loadFrame.
public class WalkToGoal : MonoBehaviour
{
    static readonly Vector3 kGoal = new Vector3(8, 0, 0.5f);
    const int kBlockFrame = 30;
    // Carving takes effect the frame after the blocker comes.
    const int kCarvedFrame = kBlockFrame + 2;

    public string label = "WalkToGoal";
    public bool groundHasHole = true;
    public GameObject blocker;
    public string nextScene = "";
    public int loadFrame = 0;

    int frames;
    float lastX;
    bool arrived;

    void Start()
    {
        lastX = transform.position.x;
        bool sent = GetComponent<NavMeshAgent>().SetDestination(kGoal);
        Debug.Log(label + ": destination " + (sent ? "set" : "refused"));
    }

    void Update()
    {
        ++frames;
        Vector3 position = transform.position;
        if (frames == 60 || frames == 120)
            Debug.Log(label + ": frame " + frames + " at " + Format(position));
        if (lastX < 0 && position.x >= 0)
            Debug.Log(label + ": crosses x = 0 at " + Format(position));
        lastX = position.x;
        if (groundHasHole && position.x > -1 && position.x < 1 && position.z > -4 && position.z < 2)
            Debug.Log(label + ": inside the hole at frame " + frames + " " + Format(position));
        if (blocker != null && frames == kBlockFrame)
            blocker.SetActive(true);
        if (blocker != null && frames >= kCarvedFrame && position.x > -0.5f && position.x < 0.5f && position.z > 2 && position.z < 6)
            Debug.Log(label + ": inside the blocker at frame " + frames + " " + Format(position));
        if (!arrived && (position - kGoal).magnitude <= 0.01f)
        {
            arrived = true;
            Debug.Log(label + ": arrives at frame " + frames);
        }
        if (nextScene.Length > 0 && frames == loadFrame)
            Application.LoadLevelAsync(nextScene);
    }

    static string Format(Vector3 v)
    {
        return string.Format(CultureInfo.InvariantCulture, "({0:F2}, {1:F2}, {2:F2})", v.x, v.y, v.z);
    }
}
