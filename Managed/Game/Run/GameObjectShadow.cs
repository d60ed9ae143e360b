using ZolvaEngine;

// A flat shadow of the object's sprite: a child drawing the same sprite in black at m_Alpha,
// offset by m_Offset and turned as the object is.
public class GameObjectShadow : MonoBehaviour
{
    public Vector3 m_Offset;
    public float m_Alpha;
    public GameObject m_Shadow;

    void Start()
    {
        Refresh();
    }

    public void Refresh()
    {
        Sprite sprite = GetComponent<SpriteRenderer>().sprite;
        if (m_Shadow == null)
            m_Shadow = new GameObject(GameSettings.ShadowName);
        m_Shadow.transform.parent = transform;
        m_Shadow.transform.localPosition = m_Offset;
        m_Shadow.transform.localRotation = transform.localRotation;
        SpriteRenderer renderer = m_Shadow.GetComponent<SpriteRenderer>();
        if (renderer == null)
            renderer = m_Shadow.AddComponent<SpriteRenderer>();
        renderer.sprite = sprite;
        renderer.color = new Color(0f, 0f, 0f, m_Alpha);
    }
}
