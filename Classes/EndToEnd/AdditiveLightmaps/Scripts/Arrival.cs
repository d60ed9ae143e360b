using ZolvaEngine;

// Logs when the scene that holds it has been loaded.
public class Arrival : MonoBehaviour
{
    void Awake()
    {
        Debug.Log(gameObject.name + " arrived");
    }
}
