using ZolvaEngine;

// Tints its renderer's own material each time a camera is about to render it: red for the first
// camera of a frame, green for the next, and logs the first two frames' calls.
public class PerCameraTint : MonoBehaviour
{
    int frame = -1;
    int calls;

    void OnWillRenderObject()
    {
        if (Time.frameCount != frame)
        {
            frame = Time.frameCount;
            calls = 0;
        }
        calls++;
        GetComponent<Renderer>().material.color = calls == 1 ? new Color(1, 0, 0, 1) : new Color(0, 1, 0, 1);
        if (frame <= 2)
            Debug.Log("PerCameraTint: OnWillRenderObject " + calls + " of frame " + frame);
    }
}

// Logs "OnRenderObject", which comes after each camera's scene, in the first two frames.
public class RenderObjectLog : MonoBehaviour
{
    void OnRenderObject()
    {
        if (Time.frameCount <= 2)
            Debug.Log("RenderObjectLog: OnRenderObject in frame " + Time.frameCount);
    }
}

// Logs its camera's "OnPostRender" in the first two frames.
public class PostRenderLog : MonoBehaviour
{
    void OnPostRender()
    {
        if (Time.frameCount <= 2)
            Debug.Log("PostRenderLog: " + name + " OnPostRender in frame " + Time.frameCount);
    }
}
