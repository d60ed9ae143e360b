using System;
using System.Collections.Generic;
using System.Globalization;
using ZolvaEngine;

// The display texts of the current language by key, read from a text resource of "key:text" lines.
public class LanguageData
{
    // The device language is the first of the two the game ships.
    public bool m_PrimaryLanguage;
    public Dictionary<string, string> m_Table;

    public LanguageData()
    {
        m_Table = new Dictionary<string, string>(StringComparer.Ordinal);
    }

    // Adds every line: the key ends at the first ':', the text runs to the end of the line (a carriage
    // return before the line feed stays with it). A line without ':' or with a key already loaded is
    // skipped with a warning; the first occurrence of a key wins.
    public void Load(string text)
    {
        string[] lines = text.Split('\n');
        for (int i = 0; i < lines.Length; ++i)
        {
            string line = lines[i];
            int colon = line.IndexOf(':');
            if (colon < 0)
            {
                Debug.LogWarning(string.Format(CultureInfo.InvariantCulture, GameSettings.LanguageLineWithoutColonLog, i + 1));
                continue;
            }
            string key = line.Substring(0, colon);
            if (m_Table.ContainsKey(key))
            {
                Debug.LogWarning(string.Format(CultureInfo.InvariantCulture, GameSettings.LanguageDuplicateKeyLog, i + 1, key));
                continue;
            }
            m_Table.Add(key, line.Substring(colon + 1));
        }
    }
}
