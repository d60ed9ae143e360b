using System.Threading;
using ZolvaEngine;

// Logs where the scroll views' contents came to rest, once, on the given frame.
public class ContentLog : MonoBehaviour
{
    public RectTransform elastic;
    public RectTransform clamped;
    public int frame;

    void Update()
    {
        if (Time.frameCount != frame)
            return;
        Debug.Log("ContentLog: elastic at " + elastic.anchoredPosition.y.ToString("0") + ", clamped at "
            + clamped.anchoredPosition.y.ToString("0") + ", content height " + elastic.rect.height.ToString("0"));
    }
}

// Spaces the frames by real time as a device's display would: the scroll views spring back on
// unscaled time, which a headless run's frames hardly advance.
public class FramePacer : MonoBehaviour
{
    public int milliseconds;

    void Update()
    {
        Thread.Sleep(milliseconds);
    }
}
