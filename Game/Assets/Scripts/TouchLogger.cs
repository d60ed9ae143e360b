using ZolvaEngine;

// Reports every touch the player hands to scripts, and the mouse press emulated from the first
// finger, so a run with scripted taps shows them arriving.
public class TouchLogger : MonoBehaviour
{
    void Update()
    {
        for (int i = 0; i < Input.touchCount; ++i)
        {
            Touch touch = Input.GetTouch(i);
            Debug.Log("TouchLogger: frame " + Time.frameCount + " finger " + touch.fingerId + " " + touch.phase +
                      " at " + touch.position.x + "," + touch.position.y);
        }
        if (Input.GetMouseButtonDown(0))
            Debug.Log("TouchLogger: mouse down at " + Input.mousePosition.x + "," + Input.mousePosition.y);
    }
}
