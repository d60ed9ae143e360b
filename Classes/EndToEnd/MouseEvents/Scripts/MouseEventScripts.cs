using ZolvaEngine;

// Logs the mouse messages its game object receives.
public class MouseEventLogger : MonoBehaviour
{
    void Log(string handler)
    {
        Debug.Log("MouseEventLogger: " + name + " " + handler + " received");
    }

    void OnMouseDown()
    {
        Log("OnMouseDown");
    }

    void OnMouseUpAsButton()
    {
        Log("OnMouseUpAsButton");
    }

    void OnMouseUp()
    {
        Log("OnMouseUp");
    }
}
