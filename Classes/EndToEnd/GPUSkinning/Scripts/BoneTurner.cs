using ZolvaEngine;

// Turns its bone 3 degrees about z each frame until it reaches 90 degrees, and logs that.
public class BoneTurner : MonoBehaviour
{
    float angle;

    void Update()
    {
        if (angle >= 90.0f)
            return;
        angle += 3.0f;
        transform.localRotation = Quaternion.Euler(0.0f, 0.0f, angle);
        if (angle >= 90.0f)
            Debug.Log("BoneTurner " + name + ": turned 90 degrees");
    }
}
