// The game's fixed names, paths and texts, in one place.
public static class GameSettings
{
    // Appended to Application.persistentDataPath with nothing in between, hence the leading "/".
    public const string SaveFileName = "/playerdata.txt";
    // Written beside the save file and renamed over it, so a save is never half written.
    public const string SaveTemporarySuffix = ".tmp";

    // The game's identifier in the application store, for its review page.
    public const string AppId = "1000000001";

    // Game objects whose audio source the sound switch mutes.
    public const string SoundTag = "Sound";

    // The object that carries the save data's per-frame work across scene loads.
    public const string GameDataHostName = "GameData";

    public const string SaveLog = "GameData: saving the player data";
    // {0}: the field's number in the save line, from 1.
    public const string BadSaveFieldLog = "GameData: field {0} of the save line is missing or not a number; the player data was left as it was";
    // {0}: the line number, from 1.
    public const string LanguageLineWithoutColonLog = "LanguageData: line {0} has no ':' and was skipped";
    // {0}: the line number, from 1; {1}: the key.
    public const string LanguageDuplicateKeyLog = "LanguageData: line {0} repeats the key '{1}' and was skipped";
}
