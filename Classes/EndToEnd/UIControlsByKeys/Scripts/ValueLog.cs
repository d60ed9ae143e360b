using ZolvaEngine;
using ZolvaEngine.UI;

// The listener the controls' stored value-changed calls reach; at start it flips one slider's
// direction and switches one button off, and on frame 21, after the keys, it logs which members
// of the toggle group are on.
public class ValueLog : MonoBehaviour
{
    public Slider flipped;
    public Button disabled;
    public ToggleGroup group;

    void Start()
    {
        flipped.direction = Slider.Direction.RightToLeft;
        disabled.interactable = false;
    }

    void Update()
    {
        if (Time.frameCount != 21)
            return;
        string on = "";
        foreach (Toggle toggle in group.OnToggles())
            on += " " + toggle.name;
        Debug.Log("ValueLog: group on:" + on + ".");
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
