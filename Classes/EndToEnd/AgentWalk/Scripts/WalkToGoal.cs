using System.Globalization;
using ZolvaEngine;

// Sends its agent to the goal and logs the walk: where it is at frames 60 and 120, where it
// crosses x = 0, any frame it stands inside the hole, and the frame it arrives.
public class WalkToGoal : MonoBehaviour
{
    static readonly Vector3 kGoal = new Vector3(8, 0, 0.5f);
    int frames;
    float lastX;
    bool arrived;

    void Start()
    {
        lastX = transform.position.x;
        bool sent = GetComponent<NavMeshAgent>().SetDestination(kGoal);
        Debug.Log("WalkToGoal: destination " + (sent ? "set" : "refused"));
    }

    void Update()
    {
        ++frames;
        Vector3 position = transform.position;
        if (frames == 60 || frames == 120)
            Debug.Log("WalkToGoal: frame " + frames + " at " + Format(position));
        if (lastX < 0 && position.x >= 0)
            Debug.Log("WalkToGoal: crosses x = 0 at " + Format(position));
        lastX = position.x;
        if (position.x > -1 && position.x < 1 && position.z > -4 && position.z < 2)
            Debug.Log("WalkToGoal: inside the hole at frame " + frames + " " + Format(position));
        if (!arrived && (position - kGoal).magnitude <= 0.01f)
        {
            arrived = true;
            Debug.Log("WalkToGoal: arrives at frame " + frames);
        }
    }

    static string Format(Vector3 v)
    {
        return string.Format(CultureInfo.InvariantCulture, "({0:F2}, {1:F2}, {2:F2})", v.x, v.y, v.z);
    }
}
