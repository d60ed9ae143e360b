using ZolvaEngine;

// The first screen's handlers: its buttons' click events call Play and More.
public class FirstScreen : MonoBehaviour
{
    public void Play()
    {
        Debug.Log("FirstScreen: play pressed");
    }

    public void More()
    {
        Debug.Log("FirstScreen: more pressed");
    }
}
