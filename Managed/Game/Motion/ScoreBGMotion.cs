using ChainTweenKit;
using ZolvaEngine;

// The score backdrop slides in from the right, keeping its height and depth, and back out.
public class ScoreBGMotion : MonoBehaviour
{
    const float k_OffScreenX = 500f;
    const float k_Duration = 0.5f;

    public void Show()
    {
        Vector3 position = transform.localPosition;
        transform.localPosition = new Vector3(k_OffScreenX, position.y, position.z);
        MoveChild(gameObject, new Vector3(0f, position.y, position.z), k_Duration);
    }

    public void Hide()
    {
        Vector3 position = transform.localPosition;
        MoveChild(gameObject, new Vector3(k_OffScreenX, position.y, position.z), k_Duration);
    }

    public void MoveChild(GameObject target, Vector3 to, float duration)
    {
        target.transform.TweenLocalMove(to, duration);
    }
}
