using ZolvaEngine;

// Reports when the effect's game object is destroyed.
public class EffectLifetime : MonoBehaviour
{
    void OnDestroy()
    {
        Debug.Log("EffectLifetime: destroyed at frame " + Time.frameCount);
    }
}
