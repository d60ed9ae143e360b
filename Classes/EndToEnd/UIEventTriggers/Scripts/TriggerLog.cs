using ZolvaEngine;
using ZolvaEngine.EventSystems;
using ZolvaEngine.UI;

// The listener the event triggers' stored calls reach: logs each event with its frame, tints the
// drop target green when something is dropped on it, and hands the selection to the target on
// the frame given.
public class TriggerLog : MonoBehaviour
{
    public Image target;
    public int selectTargetFrame = 24;

    public void Log(string what)
    {
        Debug.Log("TriggerLog: " + what + " at frame " + Time.frameCount + ".");
    }

    public void Dropped(string what)
    {
        Log(what);
        target.color = new Color(0, 1, 0, 1);
    }

    void Update()
    {
        if (Time.frameCount == selectTargetFrame)
            EventSystem.current.SetSelectedGameObject(target.gameObject);
    }
}
