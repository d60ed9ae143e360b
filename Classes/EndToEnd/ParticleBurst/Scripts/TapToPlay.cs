using ZolvaEngine;

// Plays the particle system on its game object when the screen is tapped.
public class TapToPlay : MonoBehaviour
{
    void Update()
    {
        if (!Input.GetMouseButtonDown(0))
            return;
        Debug.Log("TapToPlay: playing " + name);
        GetComponent<ParticleSystem>().Play();
    }
}
