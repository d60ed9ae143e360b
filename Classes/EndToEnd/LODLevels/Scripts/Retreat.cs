using ZolvaEngine;

// Moves the camera 0.4 units further back each frame and logs where it stands.
public class Retreat : MonoBehaviour
{
    int frame;

    void Update()
    {
        frame++;
        transform.position = new Vector3(0.0f, 0.0f, -1.0f - 0.4f * frame);
        if (frame % 10 == 0)
            Debug.Log("Retreat: frame " + frame + " at distance " + (-transform.position.z));
    }
}
