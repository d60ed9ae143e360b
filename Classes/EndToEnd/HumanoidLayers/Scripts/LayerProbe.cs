using System.Globalization;
using ZolvaEngine;

// Logs the layers "OnAnimatorIK" reaches in frame 10; on a humanoid at frames 10 and 70 the head's
// and both upper arms' local rotations and the hips' local position, elsewhere at frames 30 and 70
// where the object and its body are.
public class LayerProbe : MonoBehaviour
{
    int frame;

    static string F(float value)
    {
        return value.ToString("F4", CultureInfo.InvariantCulture);
    }

    static string Q(Quaternion q)
    {
        return "(" + F(q.x) + ", " + F(q.y) + ", " + F(q.z) + ", " + F(q.w) + ")";
    }

    void Update()
    {
        frame++;
    }

    void OnAnimatorIK(int layer)
    {
        if (frame == 10)
            Debug.Log("LayerProbe " + name + ": frame 10 OnAnimatorIK layer " + layer);
    }

    void LateUpdate()
    {
        Transform hips = transform.Find("Hips");
        if (hips == null)
        {
            if (frame == 30 || frame == 70)
                Debug.Log("LayerProbe " + name + ": frame " + frame + " x " + transform.position.x.ToString("F3", CultureInfo.InvariantCulture) +
                          " body " + transform.Find("Body").localPosition.x.ToString("F3", CultureInfo.InvariantCulture));
            return;
        }
        if (frame != 10 && frame != 70)
            return;
        Vector3 p = hips.localPosition;
        Debug.Log("LayerProbe " + name + ": frame " + frame + " head " + Q(transform.Find("Hips/Spine/Head").localRotation) +
                  " left arm " + Q(transform.Find("Hips/Spine/LeftUpperArm").localRotation) +
                  " right arm " + Q(transform.Find("Hips/Spine/RightUpperArm").localRotation) +
                  " hips (" + F(p.x) + ", " + F(p.y) + ", " + F(p.z) + ")");
    }
}
