using HashTweenKit;
using ZolvaEngine;

// A coin thrown by a score line (or the reward shower): it pops out, drifts a moment, then flies
// to the coin counter and credits its value on arrival. Coins are not part of the course, so a
// coin in flight still arrives after the course is cleared.
public class Coin : MonoBehaviour
{
    public int m_Value = 1;
    public bool m_Flying;

    const float k_PopTime = 0.5f;
    const float k_Spread = 0.5f;
    const float k_Depth = 1.0f;
    const float k_FlightTime = 0.75f;
    const float k_ArrivalDistance = 0.05f;

    Vector3 m_LastTarget;
    bool m_HasLastTarget;

    void Start()
    {
        transform.localScale = Vector3.zero;
        HashTween.ScaleTo(gameObject, HashTween.Hash("scale", Vector3.one, "easetype", EaseType.easeOutBack, "time", k_PopTime));
        float drift = Random.Range(0.4f, 0.7f);
        Vector3 position = transform.position;
        Vector3 target = new Vector3(position.x + Random.Range(-k_Spread, k_Spread), position.y + Random.Range(-k_Spread, k_Spread), k_Depth);
        HashTween.MoveTo(gameObject, HashTween.Hash("position", target, "time", drift, "islocal", true));
        Invoke("BeginFlight", drift);
    }

    public void BeginFlight()
    {
        m_Flying = true;
    }

    void Update()
    {
        Vector3 counter = GameObject.Find(GameSettings.CoinTargetName).transform.position;
        Vector3 target = new Vector3(counter.x, counter.y, k_Depth);
        Vector3 carried = m_HasLastTarget ? target - m_LastTarget : Vector3.zero;
        m_LastTarget = target;
        m_HasLastTarget = true;
        if (!m_Flying)
            return;
        // The counter rides on the climbing camera: a flying coin moves along with it and eases in
        // on top, so it lands while the run goes on instead of trailing the camera until it stops.
        transform.position += carried;
        HashTween.MoveUpdate(gameObject, HashTween.Hash("position", target, "time", k_FlightTime));
        if (Vector3.Distance(transform.position, target) < k_ArrivalDistance)
        {
            Destroy(gameObject);
            GameData.Instance.m_PlayerData.m_Coins += m_Value;
        }
    }
}
