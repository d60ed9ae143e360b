using System.Globalization;
using ZolvaEngine;

// Logs where the figure is and the exposed head's position and rotation relative to it at frames
// 10, 40 and 70.
public class ExposedNodProbe : MonoBehaviour
{
    int frame;

    static string F(float value)
    {
        return value.ToString("F4", CultureInfo.InvariantCulture);
    }

    void Update()
    {
        frame++;
    }

    void LateUpdate()
    {
        if (frame != 10 && frame != 40 && frame != 70)
            return;
        Transform head = transform.Find("Head");
        Vector3 p = head.localPosition;
        Quaternion q = head.localRotation;
        Debug.Log("ExposedNodProbe: frame " + frame + " x " + F(transform.position.x) + " head at (" + F(p.x) + ", " + F(p.y) + ", " + F(p.z) +
                  ") turned (" + F(q.x) + ", " + F(q.y) + ", " + F(q.z) + ", " + F(q.w) + ")");
    }
}
