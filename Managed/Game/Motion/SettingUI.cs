using ZolvaEngine;
using ZolvaEngine.UI;

// The settings panel: the sound switch with its icon, and the advertisement-removal button drawn
// as available while advertisements are on and as spent, at half alpha and not reacting, after.
public class SettingUI : MonoBehaviour
{
    public void ToggleSound()
    {
        GameData data = GameData.Instance;
        data.m_SoundOff = !data.m_SoundOff;
        data.m_SoundToggle = !data.m_SoundToggle;
        data.ApplySound();
        GameUI screens = GameObject.Find(GameSettings.ManagerObjectName).GetComponent<GameUI>();
        Image icon = transform.Find(GameSettings.SoundIconName).GetComponent<Image>();
        icon.sprite = data.m_SoundOff ? screens.m_SoundOffSprite : screens.m_SoundOnSprite;
    }

    public void RefreshAdsButton()
    {
        Transform button = transform.Find(GameSettings.RemoveAdsButtonName);
        bool available = GameData.Instance.m_PlayerData.m_AdsOn == 1;
        button.GetComponent<Image>().color = new Color(1f, 1f, 1f, available ? 1f : 0.5f);
        button.GetComponent<Button>().enabled = available;
    }
}
