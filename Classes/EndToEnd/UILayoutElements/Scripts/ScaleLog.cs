using ZolvaEngine;

// Logs, once the scalers have run, the scale factor each canvas was given and the screen's dots
// per inch the physical-size scaler worked from.
public class ScaleLog : MonoBehaviour
{
    public Canvas screenSize;
    public Canvas constant;
    public Canvas physical;

    int m_Frame;

    void Update()
    {
        if (++m_Frame != 2)
            return;
        Debug.Log("ScaleLog: screen size " + screenSize.scaleFactor.ToString("0.000") + ", constant " + constant.scaleFactor.ToString("0.000")
                  + ", physical " + physical.scaleFactor.ToString("0.000") + " at " + Screen.dpi.ToString("0") + " dpi");
    }
}
