using ZolvaEngine;

// The screen controller on the object named "Script". The shop's purchases refresh its animal
// cards while the shop panel is open; the gameplay controller asks it to prepare each run and to
// pace the advertisements when a run ends, and leaves taps alone while the tutorial is shown.
public class GameUI : MonoBehaviour
{
    public GameObject m_ShopPanel;
    public GameObject m_TutorialPanel;
    public Sprite m_SoundOffSprite;
    public Sprite m_SoundOnSprite;

    public void PrepareRun()
    {
    }

    public void PaceInterstitial()
    {
    }

    public void BuildAnimalCards()
    {
    }
}
