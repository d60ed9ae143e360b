using ZolvaEngine;

// Turns its camera two degrees about the vertical axis each frame until it has turned 90 degrees,
// and logs when it stops.
public class CameraTurner : MonoBehaviour
{
    int frame;

    void Update()
    {
        if (frame == 45)
            return;
        frame++;
        transform.rotation = Quaternion.Euler(0.0f, 2.0f * frame, 0.0f);
        if (frame == 45)
            Debug.Log("CameraTurner: turned 90 degrees");
    }
}
