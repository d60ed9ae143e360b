using ZolvaEngine;

// Turns the loading indicator's spinner clockwise while it is shown, a spoke at a time, as a
// system activity indicator does.
public class Spinner : MonoBehaviour
{
    public float m_StepsPerSecond = 12f;

    float m_Turned;

    void Update()
    {
        m_Turned += Time.deltaTime * m_StepsPerSecond;
        float steps = Mathf.Floor(m_Turned) % 12f;
        transform.localEulerAngles = new Vector3(0f, 0f, -30f * steps);
    }
}
