using ZolvaEngine;

// Sets the colour of the light beside it every frame, a shade brighter each frame, and logs the
// colour the light then reports.
public class LightAnimator : MonoBehaviour
{
    int frame;

    void Update()
    {
        frame++;
        Light light = GetComponent<Light>();
        float shade = 0.25f * frame;
        light.color = new Color(shade, 1.0f - shade, 0.5f, 1.0f);
        Debug.Log("LightAnimator " + name + ": frame " + frame + " colour " + light.color);
    }
}
