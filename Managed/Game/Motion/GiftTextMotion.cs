using ChainTweenKit;
using ZolvaEngine;

// The gift text pulses between its size and 1.2 times it, a second each way, for as long as it
// stays active; a step that finds it inactive ends the pulse.
public class GiftTextMotion : MonoBehaviour
{
    const float k_PulseScale = 1.2f;
    const float k_PulseTime = 1f;

    void Start()
    {
        StartPulse();
    }

    public void StartPulse()
    {
        PulseUp();
    }

    public void PulseUp()
    {
        if (gameObject.activeInHierarchy)
            transform.TweenScale(k_PulseScale, k_PulseTime).OnComplete(PulseDown);
    }

    public void PulseDown()
    {
        if (gameObject.activeInHierarchy)
            transform.TweenScale(1f, k_PulseTime).OnComplete(PulseUp);
    }
}
