using System.Globalization;
using ZolvaEngine;

// Logs the height its car rides at once it has settled on its springs, and later whether it
// rolled forward since.
public class RideReporter : MonoBehaviour
{
    const int kSettledFrame = 100;
    const int kLastFrame = 170;
    int frames;
    float settledX;

    void Update()
    {
        ++frames;
        Vector3 position = transform.position;
        if (frames == kSettledFrame)
        {
            settledX = position.x;
            Debug.Log(name + ": rides at height " + Format(position.y) + ", x " + Format(position.x));
        }
        else if (frames == kLastFrame)
        {
            Debug.Log(name + ": at x " + Format(position.x) + (position.x > settledX + 0.2f ? ", rolled forward" : ", did not roll"));
        }
    }

    static string Format(float value)
    {
        return value.ToString("F2", CultureInfo.InvariantCulture);
    }
}
