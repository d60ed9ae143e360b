using ZolvaEngine;

// The listener the input field's stored text-changed call reaches.
public class FieldLog : MonoBehaviour
{
    public void OnText(string text)
    {
        Debug.Log("FieldLog: text \"" + text + "\"");
    }
}
