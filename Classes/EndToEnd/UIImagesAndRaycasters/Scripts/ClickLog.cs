using ZolvaEngine;

// The listener the stored click calls reach.
public class ClickLog : MonoBehaviour
{
    public void Clicked(string button)
    {
        Debug.Log("ClickLog: " + button + " clicked at frame " + Time.frameCount);
    }
}
