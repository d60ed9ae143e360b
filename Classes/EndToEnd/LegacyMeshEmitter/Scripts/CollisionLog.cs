using ZolvaEngine;

// Logs the particle collisions its game object is told of.
public class CollisionLog : MonoBehaviour
{
    void OnParticleCollision(GameObject other)
    {
        Debug.Log("CollisionLog: " + name + " collided with " + other.name + " at frame " + Time.frameCount);
    }
}
