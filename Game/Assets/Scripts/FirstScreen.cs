using ZolvaEngine;

// The first screen's handlers: its button's click event calls Play.
public class FirstScreen : MonoBehaviour
{
    public void Play()
    {
        Debug.Log("FirstScreen: play pressed");
    }
}
