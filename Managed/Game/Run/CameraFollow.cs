using ZolvaEngine;

// On the main camera: during a run, raises the camera smoothly to the highest point the player has
// reached, never lowering it; between runs it leaves the camera to the controller. It follows in
// the late per-frame step, after the player's physics has moved it.
public class CameraFollow : MonoBehaviour
{
    public Main m_Controller;
    public GameObject m_Target;
    public Vector3 m_Velocity;
    public float m_HighestY;

    const float k_TargetLift = 0.05f;
    const float k_SmoothTime = 0.3f;

    void Start()
    {
        m_Target = GameObject.Find(GameSettings.PlayerName);
        m_Controller = GameObject.Find(GameSettings.ManagerObjectName).GetComponent<Main>();
    }

    void LateUpdate()
    {
        Follow();
    }

    public void Follow()
    {
        if (!m_Controller.m_Playing)
            return;
        float y = m_Target.transform.position.y + k_TargetLift;
        if (y > m_HighestY)
            m_HighestY = y;
        Vector3 position = transform.position;
        transform.position = Vector3.SmoothDamp(position, new Vector3(0f, m_HighestY, position.z), ref m_Velocity, k_SmoothTime);
    }
}
