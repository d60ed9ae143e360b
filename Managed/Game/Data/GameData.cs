using System;
using System.Globalization;
using System.IO;
using System.Text;
using ZolvaEngine;
using ZolvaEngine.iOS;

// The game's persistent state for the whole process: the player's progress with its save file, the
// language table and the sound switch. Made on first use, on the main thread.
public class GameData
{
    // The engine's generation codes of the tablets and of the 3.5-inch phones.
    static readonly int[] k_TabletGenerations = { 7, 10, 12, 15, 16, 19, 20, 23, 24 };
    static readonly int[] k_ClassicPhoneGenerations = { 2, 3, 8, 11 };

    static GameData s_Instance;
    static GameDataHost s_Host;

    // Test overrides of the device queries; nothing in the game sets them.
    public bool m_TestMode;
    public bool m_TestTablet;
    public bool m_TestPhone;
    // Toggled with m_SoundOff by the settings panel; nothing else reads it.
    public bool m_SoundToggle;
    // Not saved: every process starts with the sound on.
    public bool m_SoundOff;
    public string m_AppId;
    public LanguageData m_Language;
    public PlayerData m_PlayerData;
    // The save file holds a line Load refused; the next save renames it aside.
    bool m_SetAsideOnSave;

    // Runs between writing the temporary file and renaming it over the save file; tests stop a save
    // there to stand for a crash.
    public static Action s_BeforeSaveReplace;

    GameData()
    {
        m_AppId = GameSettings.AppId;
        m_Language = new LanguageData();
        m_PlayerData = new PlayerData();
    }

    // The host that carries the per-frame work is made again should a scene change have taken it.
    public static GameData Instance
    {
        get
        {
            if (s_Instance == null)
                s_Instance = new GameData();
            if (s_Host == null)
                s_Host = GameDataHost.Create();
            return s_Instance;
        }
    }

    public static string SavePath
    {
        get { return Application.persistentDataPath + GameSettings.SaveFileName; }
    }

    // A missing file is first written with the current data. A file that cannot be read, or whose
    // line is not taken, leaves the data as it is; the refused line stays in the file until the
    // next save sets it aside.
    public void Load()
    {
        string path = SavePath;
        if (!File.Exists(path) && !Write(path))
            return;
        string text;
        try
        {
            text = File.ReadAllText(path);
        }
        catch (IOException e)
        {
            LogFileError(GameSettings.LoadFailedLog, path, e.Message);
            return;
        }
        catch (UnauthorizedAccessException e)
        {
            LogFileError(GameSettings.LoadFailedLog, path, e.Message);
            return;
        }
        // Parse may save (a gift that fell due), and that save must not set the line aside.
        m_SetAsideOnSave = false;
        m_SetAsideOnSave = !m_PlayerData.Parse(text);
    }

    public void Reload()
    {
        Load();
    }

    // A save that cannot be written is logged, naming the file, and the game goes on.
    public void Save()
    {
        Write(SavePath);
    }

    // The new line goes to a temporary file beside the save file, reaches the disk, and replaces the
    // old file in one rename: a crash at any point leaves one whole file, old or new. A temporary
    // file left by a crash or a failed save is written over by the next save. A refused line is
    // moved aside in the same replace, so the player's old progress can still be recovered.
    bool Write(string path)
    {
        string temporary = path + GameSettings.SaveTemporarySuffix;
        byte[] bytes = Encoding.UTF8.GetBytes(m_PlayerData.Serialize() + "\n");
        try
        {
            using (FileStream stream = new FileStream(temporary, FileMode.Create, FileAccess.Write))
            {
                stream.Write(bytes, 0, bytes.Length);
                stream.Flush(true);
            }
            if (s_BeforeSaveReplace != null)
                s_BeforeSaveReplace();
            if (File.Exists(path))
                File.Replace(temporary, path, m_SetAsideOnSave ? FreeDamagedPath(path) : null);
            else
                File.Move(temporary, path);
        }
        catch (IOException e)
        {
            LogFileError(GameSettings.SaveFailedLog, path, e.Message);
            return false;
        }
        catch (UnauthorizedAccessException e)
        {
            LogFileError(GameSettings.SaveFailedLog, path, e.Message);
            return false;
        }
        m_SetAsideOnSave = false;
        return true;
    }

    static void LogFileError(string format, string path, string reason)
    {
        Debug.LogError(string.Format(CultureInfo.InvariantCulture, format, path, reason));
    }

    // The damaged suffix, numbered from 2 while that name is taken.
    static string FreeDamagedPath(string path)
    {
        string damaged = path + GameSettings.SaveDamagedSuffix;
        string candidate = damaged;
        for (int number = 2; File.Exists(candidate) || Directory.Exists(candidate); ++number)
            candidate = damaged + number.ToString(CultureInfo.InvariantCulture);
        return candidate;
    }

    public static bool IsTabletGeneration(int generation)
    {
        return Array.IndexOf(k_TabletGenerations, generation) >= 0;
    }

    public static bool IsClassicPhoneGeneration(int generation)
    {
        return Array.IndexOf(k_ClassicPhoneGenerations, generation) >= 0;
    }

    public bool IsTablet()
    {
        return m_TestMode ? m_TestTablet : IsTabletGeneration((int)Device.generation);
    }

    public bool IsNotClassicPhone()
    {
        return m_TestMode ? m_TestPhone : !IsClassicPhoneGeneration((int)Device.generation);
    }

    public void ApplySound()
    {
        foreach (GameObject tagged in GameObject.FindGameObjectsWithTag(GameSettings.SoundTag))
            tagged.GetComponent<AudioSource>().mute = m_SoundOff;
    }
}
