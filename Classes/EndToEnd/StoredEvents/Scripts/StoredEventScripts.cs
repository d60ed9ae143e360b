using ZolvaEngine;
using ZolvaEngine.Events;

// Raises its click event once, on its first frame; the scene stores the event's listeners.
public class EventRaiser : MonoBehaviour
{
    public ZolvaEvent onClick = new ZolvaEvent();

    void Start()
    {
        Debug.Log("EventRaiser: invoking");
        onClick.Invoke();
    }
}

// The methods the stored listeners name, each logging what it was given.
public class EventReceiver : MonoBehaviour
{
    void ShowInt(int value)
    {
        Debug.Log("EventReceiver " + name + ": ShowInt " + value);
    }

    void ShowString(string value)
    {
        Debug.Log("EventReceiver " + name + ": ShowString " + value);
    }

    void ShowObject(Object value)
    {
        Debug.Log("EventReceiver " + name + ": ShowObject " + (value == null ? "null" : value.name));
    }
}
