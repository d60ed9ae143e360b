using ZolvaEngine;

// The behaviour the dance clip's events call. A pose event names a clip time the next sampling
// reaches; the pose is logged after the animation wrote it.
public class EventLogger : MonoBehaviour
{
    float m_PoseTime = -1.0f;

    void OnQuarter(AnimationEvent animationEvent)
    {
        Debug.Log("EventLogger: quarter at " + animationEvent.time + " from " + (animationEvent.isFiredByLegacy ? "legacy" : "other") +
                  " state " + (animationEvent.animationState != null ? "set" : "missing"));
    }

    void OnBeat(int beat)
    {
        Debug.Log("EventLogger: beat " + beat);
    }

    void OnPose(float clipTime)
    {
        m_PoseTime = clipTime;
    }

    void LateUpdate()
    {
        if (m_PoseTime < 0.0f)
            return;
        Vector3 position = transform.localPosition;
        Debug.Log("EventLogger: pose at " + m_PoseTime.ToString("F2") + " position " + position.x.ToString("F4") + " " +
                  position.y.ToString("F4") + " angle " + transform.localEulerAngles.z.ToString("F4"));
        m_PoseTime = -1.0f;
    }
}
