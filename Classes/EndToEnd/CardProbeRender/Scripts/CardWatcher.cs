using ZolvaEngine;

// Puts the texture the reflection probes' camera renders into in this game object's GUI texture,
// logging that camera's view the first time it renders. At update 30 the red square moves 3 units
// right and the green one goes to layer 0, which the probe does not see and the screen's camera
// does, so later frames show whether the probe renders again and both cameras cull by the new
// layer.
public class CardWatcher : MonoBehaviour
{
    int frame;
    bool shown;

    void OnEnable()
    {
        Camera.onPreRender += Watch;
    }

    void OnDisable()
    {
        Camera.onPreRender -= Watch;
    }

    void Update()
    {
        frame++;
        if (frame == 30)
        {
            GameObject.Find("Red").transform.position = new Vector3(1.5f, 2.0f, -5.0f);
            GameObject.Find("Green").layer = 0;
        }
    }

    void Watch(Camera camera)
    {
        if (shown || camera.name != "Reflection Probes Camera")
            return;
        shown = true;
        RenderTexture target = camera.targetTexture;
        Debug.Log("CardWatcher: " + camera.name + " orthographic " + camera.orthographic + " size "
                  + camera.orthographicSize + " at " + camera.transform.position + " looking "
                  + camera.transform.forward + " into " + target.width + "x" + target.height);
        GetComponent<GUITexture>().texture = target;
    }
}
