using ZolvaEngine;

// The screen controller on the object named "Script". The shop's purchases refresh its animal
// cards while the shop panel is open.
public class GameUI : MonoBehaviour
{
    public GameObject m_ShopPanel;

    public void BuildAnimalCards()
    {
    }
}
