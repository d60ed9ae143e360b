using ZolvaEngine;

// The home screen: the title comes down from above and the three buttons rise from below, and
// the way back out on hide.
public class HomeMotion : MonoBehaviour
{
    static readonly PanelMove[] k_Moves = {
        new PanelMove(GameSettings.HomeChildNames[0], new Vector3(0f, 171f, 0f), new Vector3(0f, 342f, 0f), 0.5f),
        new PanelMove(GameSettings.HomeChildNames[1], new Vector3(-100f, -183f, 0f), new Vector3(-200f, -366f, 0f), 0.5f),
        new PanelMove(GameSettings.HomeChildNames[2], new Vector3(0f, -183f, 0f), new Vector3(0f, -366f, 0f), 0.5f),
        new PanelMove(GameSettings.HomeChildNames[3], new Vector3(100f, -183f, 0f), new Vector3(200f, -366f, 0f), 0.5f),
    };

    public void Show()
    {
        PanelMove.Run(k_Moves, transform, true, false);
    }

    public void Hide()
    {
        PanelMove.Run(k_Moves, transform, false, false);
    }
}
