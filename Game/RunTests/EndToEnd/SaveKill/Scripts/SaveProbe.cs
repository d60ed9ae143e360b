using System;
using System.Diagnostics;
using ZolvaEngine;

// Loads the game's save data and logs its coins; with ZOLVA_SAVE_PROBE_COINS set, saves that many.
// With ZOLVA_SAVE_PROBE_KILL=1 as well, the process is killed between writing the temporary file
// and replacing the save file, as a crash there would end it.
public class SaveProbe : MonoBehaviour
{
    void Start()
    {
        GameData data = GameData.Instance;
        data.Load();
        ZolvaEngine.Debug.Log("SaveProbe: loaded " + data.m_PlayerData.m_Coins + " coins");
        string coins = Environment.GetEnvironmentVariable("ZOLVA_SAVE_PROBE_COINS");
        if (string.IsNullOrEmpty(coins))
            return;
        data.m_PlayerData.m_Coins = int.Parse(coins);
        if (Environment.GetEnvironmentVariable("ZOLVA_SAVE_PROBE_KILL") == "1")
            GameData.s_BeforeSaveReplace = () => Process.GetCurrentProcess().Kill();
        data.Save();
        ZolvaEngine.Debug.Log("SaveProbe: saved " + coins + " coins");
    }
}
