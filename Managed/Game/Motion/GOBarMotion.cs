using ChainTweenKit;
using ZolvaEngine;

// An offer bar of the game-over screen slides in to the middle after its own delay, so the bars
// arrive one after another.
public class GOBarMotion : MonoBehaviour
{
    public float m_Delay;

    const float k_Duration = 0.5f;

    // Keeps the bar's height; its depth goes to 0.
    public void Show()
    {
        MoveDelayed(gameObject, new Vector3(0f, transform.localPosition.y, 0f), k_Duration);
    }

    public void MoveDelayed(GameObject target, Vector3 to, float duration)
    {
        target.transform.TweenLocalMove(to, duration).SetDelay(m_Delay);
    }
}
