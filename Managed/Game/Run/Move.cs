using HashTweenKit;
using ZolvaEngine;

// An obstacle gliding sideways and back forever, after a start delay.
public class Move : MonoBehaviour
{
    public float m_Delay;
    public float m_Speed;
    public float m_Distance;
    public float m_StartDelay;

    void Start()
    {
        Invoke("BeginMotion", m_StartDelay);
    }

    public void BeginMotion()
    {
        HashTween.MoveAdd(gameObject, HashTween.Hash("x", m_Distance, "speed", m_Speed, "easetype", EaseType.easeInOutCubic, "delay", m_Delay,
                                                     "looptype", LoopType.pingPong, "oncomplete", "OnLegEnd", "oncompletetarget", gameObject));
    }

    // The tween's completion: nothing to do at the end of a leg.
    public void OnLegEnd()
    {
    }
}
