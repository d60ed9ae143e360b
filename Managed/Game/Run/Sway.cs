using HashTweenKit;
using ZolvaEngine;

// An obstacle swinging by m_Angle and back forever, or, without ping-pong, turning on in steps of
// m_Angle; it removes itself once it is well below the camera.
public class Sway : MonoBehaviour
{
    public float m_Speed;
    public bool m_Reverse;
    public float m_Angle;
    public bool m_PingPong = true;
    public float m_StartDelay;

    void Start()
    {
        Invoke("Swing", m_StartDelay);
    }

    public void Swing()
    {
        float direction = m_Reverse ? -1f : 1f;
        if (m_PingPong)
            HashTween.RotateAdd(gameObject, HashTween.Hash("z", direction * m_Angle, "speed", m_Speed, "looptype", LoopType.pingPong, "easetype",
                                                           EaseType.easeInOutCubic));
        else
            HashTween.RotateAdd(gameObject, HashTween.Hash("z", direction * m_Angle, "speed", m_Speed, "easetype", EaseType.easeInOutCubic,
                                                           "oncomplete", "Swing", "oncompletetarget", gameObject));
    }

    void Update()
    {
        PropBelowCamera.DestroyWhenPassed(gameObject);
    }
}
