using ZolvaEngine;

// Moves its object a tenth of a unit to the right each update for 50 updates, and logs where and
// when it stops.
public class Runner : MonoBehaviour
{
    int frame;

    void Update()
    {
        if (frame == 50)
            return;
        frame++;
        transform.position = transform.position + new Vector3(0.1f, 0.0f, 0.0f);
        if (frame == 50)
            Debug.Log("Runner: stopped at x " + transform.position.x.ToString("0.0") + " at update 50");
    }
}
