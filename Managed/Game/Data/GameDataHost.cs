using ZolvaEngine;

// Carries the save data's per-frame work on the main thread, across scene loads: a gift timer that
// fired on its own thread takes effect here.
public class GameDataHost : MonoBehaviour
{
    public static GameDataHost Create()
    {
        GameObject host = new GameObject(GameSettings.GameDataHostName);
        Object.DontDestroyOnLoad(host);
        return host.AddComponent<GameDataHost>();
    }

    void Update()
    {
        GameData.Instance.m_PlayerData.ApplyGiftExpiry();
    }
}
