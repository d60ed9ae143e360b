using ZolvaEngine;

// Logs the camera messages its game object's camera sends.
public class CameraMessageLogger : MonoBehaviour
{
    void OnPreCull()
    {
        Debug.Log("CameraMessageLogger: " + name + " OnPreCull");
    }

    void OnPreRender()
    {
        Debug.Log("CameraMessageLogger: " + name + " OnPreRender");
    }

    void OnPostRender()
    {
        Debug.Log("CameraMessageLogger: " + name + " OnPostRender");
    }
}
