using ZolvaEngine;

// Draws a white box, then lays out in an area a white column 200 wide: a label, a 40-pixel space,
// a label 60 high and a last label. It logs its style's measures once, leaves the pass of the
// given frame early through the GUI's exit exception, and logs the mouse events queued for the
// GUI each frame before its passes take them.
public class Column : MonoBehaviour
{
    public GUIStyle boxStyle;
    public GUIStyle columnStyle;
    public int exitFrame = 4;

    bool m_Measured;
    readonly Event m_Queued = new Event();

    void Update()
    {
        while (Event.PopEvent(m_Queued))
        {
            if (m_Queued.isMouse && m_Queued.rawType == EventType.MouseDown)
                Debug.Log("Column: queued " + m_Queued.rawType + " at " + m_Queued.mousePosition + ", key " + m_Queued.isKey);
        }
    }

    void OnGUI()
    {
        Event e = Event.current;
        if (e.isMouse && e.type == EventType.MouseDown)
            Debug.Log("Column: mouse down in the pass at " + e.mousePosition);
        GUI.Box(new Rect(50, 50, 300, 200), GUIContent.none, boxStyle);
        GUILayout.BeginArea(new Rect(400, 50, 400, 500));
        GUILayout.BeginVertical(GUIContent.none, columnStyle, GUILayout.Width(200));
        GUILayout.Label("First");
        GUILayout.Space(40);
        GUILayout.Label("Second", GUILayout.Height(60));
        GUILayout.Label("Third");
        GUILayout.EndVertical();
        GUILayout.EndArea();
        if (e.type != EventType.Repaint)
            return;
        if (!m_Measured)
        {
            m_Measured = true;
            float min, max;
            columnStyle.CalcMinMaxWidth(new GUIContent("First"), out min, out max);
            Debug.Log("Column: line height " + (columnStyle.lineHeight > 0 ? "positive" : "none") + ", widths " + (min > 0 && max >= min ? "ordered" : "wrong"));
        }
        if (Time.frameCount == exitFrame)
        {
            Debug.Log("Column: leaving the pass");
            throw new ExitGUIException();
        }
    }
}
