using ZolvaEngine;

// The listener the input field's stored edit-end calls reach.
public class SubmitLog : MonoBehaviour
{
    public void OnEnd(string text)
    {
        Debug.Log("SubmitLog: edit ended with \"" + text + "\" at frame " + Time.frameCount + ".");
    }
}
