using System.Globalization;
using ZolvaEngine;

// Logs where the figure is, the head's local rotation and the hips' local position at frames 10, 40
// and 70, and the layers "OnAnimatorIK" reaches in frame 10 with the head's rotation the callback
// sees.
public class NodProbe : MonoBehaviour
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

    void OnAnimatorIK(int layer)
    {
        if (frame == 10)
            Debug.Log("NodProbe: frame 10 OnAnimatorIK layer " + layer + " head z " + F(transform.Find("Hips/Spine/Head").localRotation.z));
    }

    void LateUpdate()
    {
        if (frame != 10 && frame != 40 && frame != 70)
            return;
        Quaternion head = transform.Find("Hips/Spine/Head").localRotation;
        Vector3 hips = transform.Find("Hips").localPosition;
        Debug.Log("NodProbe: frame " + frame + " x " + F(transform.position.x) + " head (" + F(head.x) + ", " + F(head.y) + ", " + F(head.z) + ", " + F(head.w) + ")" +
                  " hips (" + F(hips.x) + ", " + F(hips.y) + ", " + F(hips.z) + ")");
    }
}
