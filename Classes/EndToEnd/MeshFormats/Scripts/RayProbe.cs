using ZolvaEngine;

// Casts three rays along +z at the strip mesh's collider on the first frame, at its two squares
// and at the gap between them, and logs what each met.
public class RayProbe : MonoBehaviour
{
    bool probed;

    void Update()
    {
        if (probed)
            return;
        probed = true;
        Probe("left square", -3.0f);
        Probe("gap", -1.0f);
        Probe("right square", 1.0f);
    }

    void Probe(string name, float x)
    {
        RaycastHit hit;
        if (Physics.Raycast(new Vector3(x, 1.0f, -10.0f), new Vector3(0.0f, 0.0f, 1.0f), out hit))
            Debug.Log("RayProbe: " + name + " hit at distance " + hit.distance.ToString("0.0"));
        else
            Debug.Log("RayProbe: " + name + " missed");
    }
}
