using ZolvaEngine;

// Reports the behaviour life cycle the player drives: one line from Awake, OnEnable and Start,
// and one from every Update.
public class LifecycleLogger : MonoBehaviour
{
    // Set by the scene, so the run shows the field arrived through the bundle.
    public string greeting = "unset";

    int m_Updates;

    void Awake()
    {
        Debug.Log("LifecycleLogger: Awake " + greeting);
    }

    void OnEnable()
    {
        Debug.Log("LifecycleLogger: OnEnable");
    }

    void Start()
    {
        Debug.Log("LifecycleLogger: Start");
    }

    void Update()
    {
        m_Updates++;
        Debug.Log("LifecycleLogger: Update " + m_Updates);
    }
}
