using System.Threading;
using ZolvaEngine;

// Moves the camera 0.4 units further back each frame and logs where it stands; at frame 102 it
// narrows the camera's field of view to 10 degrees. Each frame lasts
// at least 2 ms: a camera's levels are chosen again only once a millisecond of real time has
// passed, and a headless frame of this scene can take less, which would leave a frame's shot
// showing the previous frame's choice.
public class Retreat : MonoBehaviour
{
    int frame;

    void Update()
    {
        frame++;
        transform.position = new Vector3(0.0f, 0.0f, -1.0f - 0.4f * frame);
        if (frame % 10 == 0)
            Debug.Log("Retreat: frame " + frame + " at distance " + (-transform.position.z));
        if (frame == 102)
        {
            GetComponent<Camera>().fieldOfView = 10.0f;
            Debug.Log("Retreat: frame 102 narrowed the view to " + GetComponent<Camera>().fieldOfView + " degrees");
        }
        Thread.Sleep(2);
    }
}
