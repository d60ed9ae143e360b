using System.Globalization;
using ZolvaEngine;

// Logs the joint breaks its game object receives, with the force and whether it passed the
// threshold the scene gives the joint, and where the object is (and its turn about z) once
// everything rests.
public class JointReporter : MonoBehaviour
{
    const int kRestFrame = 170;
    const float kBreakForce = 50;
    int frames;

    void OnJointBreak(float force)
    {
        Debug.Log(name + ": OnJointBreak " + force.ToString("F1", CultureInfo.InvariantCulture) +
                  (force > kBreakForce ? " above" : " below") + " the threshold");
    }

    void Update()
    {
        if (++frames == kRestFrame)
            Debug.Log(name + ": rests at " + Format(transform.position) + " turned " +
                      transform.eulerAngles.z.ToString("F0", CultureInfo.InvariantCulture));
    }

    static string Format(Vector3 v)
    {
        return string.Format(CultureInfo.InvariantCulture, "({0:F2}, {1:F2}, {2:F2})", v.x, v.y, v.z);
    }
}
