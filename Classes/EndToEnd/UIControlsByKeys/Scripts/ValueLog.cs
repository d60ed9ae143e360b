using ZolvaEngine;
using ZolvaEngine.UI;

// The listener the controls' stored value-changed calls reach; at start it flips one slider's
// direction and switches one button off.
public class ValueLog : MonoBehaviour
{
    public Slider flipped;
    public Button disabled;

    void Start()
    {
        flipped.direction = Slider.Direction.RightToLeft;
        disabled.interactable = false;
    }

    void Log(string what)
    {
        Debug.Log("ValueLog: " + what + " at frame " + Time.frameCount + ".");
    }

    public void OnSlider(float value) { Log("slider " + value.ToString("0.00")); }
    public void OnBar(float value) { Log("bar " + value.ToString("0.00")); }
    public void OnTall(float value) { Log("tall " + value.ToString("0.00")); }
    public void OnToggleA(bool on) { Log("toggle A " + on); }
    public void OnToggleB(bool on) { Log("toggle B " + on); }
}
