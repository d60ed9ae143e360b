using System.Globalization;
using ZolvaEngine;

// Logs the height its game object has come to rest at, once, a fixed number of frames after start.
public class RestReporter : MonoBehaviour
{
    const int kRestFrame = 170;
    int frames;

    void Update()
    {
        if (++frames == kRestFrame)
            Debug.Log(name + ": rests at height " + transform.position.y.ToString("F2", CultureInfo.InvariantCulture));
    }
}
