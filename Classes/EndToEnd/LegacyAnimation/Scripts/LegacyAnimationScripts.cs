using ZolvaEngine;

// The behaviour the dance clip's events call.
public class EventLogger : MonoBehaviour
{
    void OnQuarter(AnimationEvent animationEvent)
    {
        Debug.Log("EventLogger: quarter at " + animationEvent.time + " from " + (animationEvent.isFiredByLegacy ? "legacy" : "other") +
                  " state " + (animationEvent.animationState != null ? "set" : "missing"));
    }

    void OnBeat(int beat)
    {
        Debug.Log("EventLogger: beat " + beat);
    }
}
