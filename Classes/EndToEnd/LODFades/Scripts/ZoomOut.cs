using System.Threading;
using ZolvaEngine;

// Widens the orthographic camera in steps: size 1.5 for updates 1 to 9, then 3, 5 and 9 for forty
// updates each, and logs each change; at update 100 it scales the "Grown" group by 3. Each frame lasts at least 2 ms: a camera's levels are chosen
// again only once a millisecond of real time has passed, and a headless frame of this scene can
// take less, which would hold a timed fade back by a frame.
public class ZoomOut : MonoBehaviour
{
    static readonly float[] sizes = { 3.0f, 5.0f, 9.0f };

    int frame;

    void Update()
    {
        frame++;
        float size = frame < 10 ? 1.5f : sizes[System.Math.Min((frame - 10) / 40, sizes.Length - 1)];
        Camera camera = GetComponent<Camera>();
        if (camera.orthographicSize != size)
            Debug.Log("ZoomOut: update " + frame + " size " + size);
        camera.orthographicSize = size;
        if (frame == 100)
        {
            GameObject.Find("Grown").transform.localScale = new Vector3(3.0f, 3.0f, 3.0f);
            Debug.Log("ZoomOut: update 100 grew the group");
        }
        Thread.Sleep(2);
    }
}
