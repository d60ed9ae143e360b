using System.Globalization;
using ZolvaEngine;

// Logs both upper arms' local rotations at frames 30 and 90, half-way through the first and the
// second cycle of the swing.
public class SwingProbe : MonoBehaviour
{
    int frame;

    static string Q(Quaternion q)
    {
        return "(" + q.x.ToString("F4", CultureInfo.InvariantCulture) + ", " + q.y.ToString("F4", CultureInfo.InvariantCulture) + ", " +
               q.z.ToString("F4", CultureInfo.InvariantCulture) + ", " + q.w.ToString("F4", CultureInfo.InvariantCulture) + ")";
    }

    void Update()
    {
        frame++;
    }

    void LateUpdate()
    {
        if (frame != 30 && frame != 90)
            return;
        Debug.Log("SwingProbe: frame " + frame + " left arm " + Q(transform.Find("Hips/Spine/LeftUpperArm").localRotation) +
                  " right arm " + Q(transform.Find("Hips/Spine/RightUpperArm").localRotation));
    }
}
