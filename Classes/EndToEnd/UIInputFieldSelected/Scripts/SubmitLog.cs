using ZolvaEngine;

// The listener the input field's stored text-changed and edit-end calls reach.
public class SubmitLog : MonoBehaviour
{
    public void OnText(string text)
    {
        Debug.Log("SubmitLog: text \"" + text + "\" at frame " + Time.frameCount + ".");
    }

    public void OnEnd(string text)
    {
        Debug.Log("SubmitLog: edit ended with \"" + text + "\" at frame " + Time.frameCount + ".");
    }
}
