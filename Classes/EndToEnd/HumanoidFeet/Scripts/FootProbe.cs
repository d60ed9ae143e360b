using System.Globalization;
using ZolvaEngine;

// Logs where both feet and knees stand relative to the figure at frame 10.
public class FootProbe : MonoBehaviour
{
    int frame;

    static string P(Vector3 p)
    {
        return "(" + p.x.ToString("F4", CultureInfo.InvariantCulture) + ", " + p.y.ToString("F4", CultureInfo.InvariantCulture) + ", " +
               p.z.ToString("F4", CultureInfo.InvariantCulture) + ")";
    }

    void Update()
    {
        frame++;
    }

    void LateUpdate()
    {
        if (frame != 10)
            return;
        foreach (string side in new string[] { "Left", "Right" })
        {
            Transform leg = transform.Find("Hips/" + side + "UpperLeg");
            Transform knee = leg.Find(side + "LowerLeg");
            Transform foot = knee.Find(side + "Foot");
            Debug.Log("FootProbe: " + side + " hip " + P(transform.InverseTransformPoint(leg.position)) + " knee " +
                      P(transform.InverseTransformPoint(knee.position)) + " foot " + P(transform.InverseTransformPoint(foot.position)));
        }
    }
}
