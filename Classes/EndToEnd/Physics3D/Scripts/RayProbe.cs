using System;
using System.Globalization;
using ZolvaEngine;

// Once everything rests, casts a ray down onto each body from just above it, and one ray from high
// above down through the trigger zone, the ball in it and the ground, logging what they hit.
public class RayProbe : MonoBehaviour
{
    const int kProbeFrame = 171;
    static readonly float[] kColumns = { -4.0f, -2.0f, 0.0f, 3.0f };
    int frames;

    void Update()
    {
        if (++frames != kProbeFrame)
            return;
        foreach (float x in kColumns)
        {
            RaycastHit hit;
            string found = Physics.Raycast(new Vector3(x, 2.0f, 0.0f), Vector3.down, out hit) ? Describe(hit) : "nothing";
            Debug.Log("Probe: ray at " + Number(x) + " hits " + found);
        }
        RaycastHit[] hits = Physics.RaycastAll(new Vector3(3.0f, 8.0f, 0.0f), Vector3.down);
        Array.Sort(hits, (a, b) => a.distance.CompareTo(b.distance));
        string[] parts = new string[hits.Length];
        for (int i = 0; i < hits.Length; ++i)
            parts[i] = Describe(hits[i]);
        Debug.Log("Probe: all at 3: " + string.Join(", ", parts));
    }

    static string Describe(RaycastHit hit)
    {
        return hit.collider.name + " " + Number(hit.distance);
    }

    static string Number(float value)
    {
        return value.ToString("0.00", CultureInfo.InvariantCulture);
    }
}
