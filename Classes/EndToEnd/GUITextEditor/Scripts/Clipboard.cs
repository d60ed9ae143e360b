using ZolvaEngine;

// Copies a text through one text editor and pastes it at the end of another's on the first GUI
// pass, logging both, then shows the pasted text in a boxed area.
public class Clipboard : MonoBehaviour
{
    public GUIStyle boxStyle;
    string m_Shown = "";
    bool m_Done;

    void OnGUI()
    {
        if (!m_Done)
        {
            m_Done = true;
            TextEditor source = new TextEditor();
            source.content = new GUIContent("COPY ME");
            source.style = boxStyle;
            source.OnFocus();
            source.Copy();
            Debug.Log("Clipboard: copied \"" + GUIUtility.systemCopyBuffer + "\"");
            TextEditor target = new TextEditor();
            target.content = new GUIContent("PASTED ");
            target.style = boxStyle;
            target.position = new Rect(412, 334, 200, 100);
            target.cursorIndex = target.selectIndex = target.text.Length;
            bool pasted = target.Paste();
            m_Shown = target.text;
            Debug.Log("Clipboard: pasted " + pasted + " into \"" + m_Shown + "\", caret at " + target.cursorIndex);
        }
        GUILayout.BeginArea(new Rect(412, 334, 200, 100), GUIContent.none, boxStyle);
        GUILayout.Label(m_Shown);
        GUILayout.EndArea();
    }
}
