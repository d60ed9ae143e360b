using ZolvaEngine;

// The listener the controls' stored value-changed calls reach.
public class ControlLog : MonoBehaviour
{
    public void OnSlider(float value)
    {
        Debug.Log("ControlLog: slider " + value.ToString("0.00"));
    }

    public void OnToggle(bool on)
    {
        Debug.Log("ControlLog: toggle " + on);
    }
}
