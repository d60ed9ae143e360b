using ChainTweenKit;
using ZolvaEngine;

// The bottom button bar: four buttons rise into the bar's row and drop below the screen, and the
// coin counter comes down from above the top.
public class BottomMotion : MonoBehaviour
{
    static readonly PanelMove[] k_Moves = {
        new PanelMove(GameSettings.BottomChildNames[0], new Vector3(46f, -240f, 0f), new Vector3(46f, -340f, 0f), 0.4f),
        new PanelMove(GameSettings.BottomChildNames[1], new Vector3(-46f, -240f, 0f), new Vector3(-46f, -340f, 0f), 0.4f),
        new PanelMove(GameSettings.BottomChildNames[2], new Vector3(-118f, -240f, 0f), new Vector3(-118f, -340f, 0f), 0.7f),
        new PanelMove(GameSettings.BottomChildNames[3], new Vector3(118f, -240f, 0f), new Vector3(118f, -340f, 0f), 0.7f),
        new PanelMove(GameSettings.BottomChildNames[4], new Vector3(-130f, 256f, 0f), new Vector3(-130f, 356f, 0f), 0.5f),
    };

    public void Show()
    {
        PanelMove.Run(k_Moves, transform, true, true);
    }

    public void Hide()
    {
        PanelMove.Run(k_Moves, transform, false, true);
    }

    public void MoveChild(GameObject child, Vector3 to, float duration)
    {
        child.transform.TweenLocalMove(to, duration);
    }
}
