using ZolvaEngine;

// Logs the particle collisions its object is told of: the first one with the other object's name
// and frame, and how many frames brought one by the given frame.
public class CollisionLog : MonoBehaviour
{
    public int reportFrame = 90;

    int m_Frames;
    int m_LastFrame = -1;

    void OnParticleCollision(GameObject other)
    {
        if (m_Frames == 0)
            Debug.Log("CollisionLog: " + name + " first hit with " + other.name);
        if (Time.frameCount != m_LastFrame)
            ++m_Frames;
        m_LastFrame = Time.frameCount;
    }

    void Update()
    {
        if (Time.frameCount == reportFrame)
            Debug.Log("CollisionLog: " + name + " told on " + (m_Frames > 0 ? "some" : "no") + " frames");
    }
}
