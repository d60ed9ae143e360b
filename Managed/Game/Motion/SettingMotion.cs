using ZolvaEngine;

// The settings panel comes in from the left.
public class SettingMotion : MonoBehaviour
{
    const float k_OffScreenX = -500f;

    public void Show()
    {
        SlidingPanel.Show(transform, k_OffScreenX);
    }

    public void Hide()
    {
        SlidingPanel.Hide(transform, k_OffScreenX);
    }
}
