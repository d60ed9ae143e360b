using ZolvaEngine;

// Logs, on its first frame, which behaviour its field refers to.
public class ReferenceHolder : MonoBehaviour
{
    public ReferenceTarget m_Target;

    void Start()
    {
        Debug.Log("ReferenceHolder " + name + ": target " + (m_Target == null ? "none" : m_Target.name));
    }
}

// What a holder refers to.
public class ReferenceTarget : MonoBehaviour
{
}
