using ZolvaEngine;

// Logs when its renderer leaves every view and when it comes back.
public class VisibilityLog : MonoBehaviour
{
    void OnBecameInvisible()
    {
        Debug.Log("VisibilityLog: " + name + " invisible at frame " + Time.frameCount);
    }

    void OnBecameVisible()
    {
        Debug.Log("VisibilityLog: " + name + " visible at frame " + Time.frameCount);
    }
}
