using ZolvaEngine;

// Turns the camera away from the scene on frame awayFrame and back on frame backFrame.
public class CameraTour : MonoBehaviour
{
    public int awayFrame = 10;
    public int backFrame = 40;

    void Update()
    {
        if (Time.frameCount == awayFrame)
            transform.position = new Vector3(100, 0, -10);
        else if (Time.frameCount == backFrame)
            transform.position = new Vector3(0, 0, -10);
    }
}
