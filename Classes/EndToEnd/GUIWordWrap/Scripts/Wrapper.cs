using ZolvaEngine;

// Makes a GUI skin whose label is the wrapping style and, through the layout, draws the same words
// in three areas: a column 200 wide, one 400 wide, and one 200 wide whose label is held to 30
// high; a one-line label "End" follows each after a 20-pixel space. The first repaint logs each
// wrapping label's size and the style's line height.
public class Wrapper : MonoBehaviour
{
    const string kWords = "one two three four five six seven eight nine ten eleven twelve";

    public GUIStyle wrapping;

    GUISkin m_Skin;
    bool m_Logged;

    void OnGUI()
    {
        if (m_Skin == null)
        {
            m_Skin = ScriptableObject.CreateInstance<GUISkin>();
            m_Skin.font = GUI.skin.font;
            m_Skin.label = wrapping;
        }
        GUI.skin = m_Skin;
        bool log = Event.current.type == EventType.Repaint && !m_Logged;
        Column(new Rect(50, 50, 300, 300), 200, "narrow", log);
        Column(new Rect(400, 50, 500, 300), 400, "wide", log);
        Column(new Rect(50, 400, 300, 300), 200, "held", log, GUILayout.Height(30));
        m_Logged |= log;
    }

    void Column(Rect area, float width, string name, bool log, params GUILayoutOption[] options)
    {
        GUILayout.BeginArea(area);
        GUILayout.BeginVertical(GUILayout.Width(width));
        GUIContent words = new GUIContent(kWords);
        Rect rect = GUILayoutUtility.GetRect(words, GUI.skin.label, options);
        GUI.Label(rect, words, GUI.skin.label);
        GUILayout.Space(20);
        GUILayout.Label("End");
        GUILayout.EndVertical();
        GUILayout.EndArea();
        if (log)
            Debug.Log("Wrapper: " + name + " label " + rect.width + " by " + rect.height + ", lines " + GUI.skin.label.lineHeight + " high");
    }
}
