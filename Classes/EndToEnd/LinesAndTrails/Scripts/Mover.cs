using ZolvaEngine;

// Moves its object a tenth of a unit to the right each frame for 50 frames, and logs where it stops.
public class Mover : MonoBehaviour
{
    int frame;

    void Update()
    {
        if (frame == 50)
            return;
        frame++;
        transform.position = transform.position + new Vector3(0.1f, 0.0f, 0.0f);
        if (frame == 50)
            Debug.Log("Mover: stopped at x " + transform.position.x.ToString("0.0"));
    }
}
