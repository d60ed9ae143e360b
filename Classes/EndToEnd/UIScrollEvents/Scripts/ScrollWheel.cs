using System.Globalization;
using ZolvaEngine;
using ZolvaEngine.EventSystems;
using ZolvaEngine.UI;

// Sends the view what a wheel sends, a scroll event with its delta (down is positive), through
// the event system's execution: (-60, -80) on frame 3, within the content's range, and
// (-500, -500) on frame 10, past its ends. Logs the content's position after each and, as the
// listener of the view's event trigger, each scroll the trigger passes on.
public class ScrollWheel : MonoBehaviour
{
    public ScrollRect view;

    public void Log(string what)
    {
        Debug.Log("ScrollWheel: " + what + " at frame " + Time.frameCount + ".");
    }

    void Update()
    {
        if (Time.frameCount == 3)
            Scroll(new Vector2(-60, -80));
        if (Time.frameCount == 10)
            Scroll(new Vector2(-500, -500));
    }

    void Scroll(Vector2 delta)
    {
        PointerEventData data = new PointerEventData(EventSystem.current);
        data.scrollDelta = delta;
        bool handled = ExecuteEvents.Execute(view.gameObject, data, ExecuteEvents.scrollHandler);
        Vector2 at = view.content.anchoredPosition;
        Debug.Log(string.Format(CultureInfo.InvariantCulture, "ScrollWheel: handled {0}, content at ({1:F0}, {2:F0})", handled, at.x, at.y));
    }
}
