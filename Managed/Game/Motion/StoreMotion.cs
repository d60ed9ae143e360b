using ZolvaEngine;

// The store panel comes in from the right.
public class StoreMotion : MonoBehaviour
{
    const float k_OffScreenX = 500f;

    public void Show()
    {
        SlidingPanel.Show(transform, k_OffScreenX);
    }

    public void Hide()
    {
        SlidingPanel.Hide(transform, k_OffScreenX);
    }
}
