using HashTweenKit;
using ZolvaEngine;

// An obstacle turning full circles forever; it removes itself once it is well below the camera.
public class Revolve : MonoBehaviour
{
    public float m_Speed;
    public bool m_Reverse;

    void Start()
    {
        float direction = m_Reverse ? -1f : 1f;
        HashTween.RotateAdd(gameObject, HashTween.Hash("amount", new Vector3(0f, 0f, 360f * direction), "speed", m_Speed, "looptype", LoopType.loop,
                                                       "easetype", EaseType.linear));
    }

    void Update()
    {
        PropBelowCamera.DestroyWhenPassed(gameObject);
    }
}
