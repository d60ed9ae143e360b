using ZolvaEngine;

// Lays out a label inside an area drawn with a box style (a white background), and logs the
// mouse downs its GUI sees.
public class AreaLabel : MonoBehaviour
{
    public GUIStyle boxStyle;

    void OnGUI()
    {
        if (Event.current.type == EventType.MouseDown)
            Debug.Log("AreaLabel: mouse down at " + Event.current.mousePosition);
        GUILayout.BeginArea(new Rect(412, 334, 200, 100), GUIContent.none, boxStyle);
        GUILayout.Label("Immediate GUI");
        GUILayout.EndArea();
    }
}

// Logs the taps that reach its game object.
public class TapLogger : MonoBehaviour
{
    void OnMouseDown()
    {
        Debug.Log("TapLogger: " + name + " OnMouseDown");
    }
}
