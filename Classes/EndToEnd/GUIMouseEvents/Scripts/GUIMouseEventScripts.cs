using ZolvaEngine;

// Logs the mouse messages its GUI element receives.
public class GUIMouseLogger : MonoBehaviour
{
    void Log(string handler)
    {
        Debug.Log("GUIMouseLogger: " + name + " " + handler + " received");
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

    void OnMouseEnter()
    {
        Log("OnMouseEnter");
    }

    void OnMouseExit()
    {
        Log("OnMouseExit");
    }
}
