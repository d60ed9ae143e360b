using ZolvaEngine;
using ZolvaEngine.UI;

// Applies the loaded language to the tagged user-interface texts: each gets the font of the
// current language and, where the language table has an entry under the object's name, that entry
// in upper case. Runs at start and again when the language table arrives (a frame or more later).
public class TextTool : MonoBehaviour
{
    public Font m_DefaultFont;
    public Font m_OtherFont;
    public int m_OtherFontSize;

    void Start()
    {
        ApplyLanguage();
    }

    // A tagged object without a text stops here with the null-reference error.
    public void ApplyLanguage()
    {
        LanguageData language = GameData.Instance.m_Language;
        foreach (GameObject tagged in GameObject.FindGameObjectsWithTag(GameSettings.TranslateTag))
        {
            Text text = tagged.GetComponent<Text>();
            if (language.m_PrimaryLanguage)
                text.font = m_DefaultFont;
            else
            {
                text.font = m_OtherFont;
                text.fontSize = m_OtherFontSize;
            }
            string entry;
            if (language.m_Table.TryGetValue(tagged.name, out entry))
                text.text = entry.ToUpperInvariant();
        }
    }
}
