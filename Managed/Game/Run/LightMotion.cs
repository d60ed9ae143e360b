using HashTweenKit;
using ZolvaEngine;

// Lets a light wander from one random point near the backdrop to the next, forever.
public class LightMotion : MonoBehaviour
{
    public GameObject m_Light;

    const float k_Speed = 0.15f;
    const float k_Depth = 5.0f;

    void Start()
    {
        Wander(m_Light);
    }

    public void Wander(GameObject light)
    {
        Vector3 target = new Vector3(Random.Range(-0.2f, 0.2f), Random.Range(-0.3f, 0.3f), k_Depth);
        HashTween.MoveTo(light, HashTween.Hash("position", target, "islocal", true, "easetype", EaseType.linear, "speed", k_Speed, "oncomplete", "Wander",
                                               "oncompletetarget", gameObject, "oncompleteparams", light));
    }
}
