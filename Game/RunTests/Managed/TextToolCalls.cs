using ZolvaEngine;
using ZolvaEngine.UI;

namespace GameRunTests
{
    // Tagged and untagged texts with a text tool over them; the test tags the objects natively.
    public static class TextToolCalls
    {
        static TextTool s_Tool;

        // "Play" and "Best" are to be tagged, "Plain" not; the table has entries for "Play" and
        // "Plain" only. The texts start at size 20.
        public static void Build(Font defaultFont, Font otherFont, bool primary)
        {
            s_Tool = PanelParts.Make("Language").AddComponent<TextTool>();
            s_Tool.m_DefaultFont = defaultFont;
            s_Tool.m_OtherFont = otherFont;
            s_Tool.m_OtherFontSize = 28;
            foreach (string name in new[] { "Play", "Best", "Plain" })
                PanelParts.MakeText(name, null, name + " in the scene").fontSize = 20;
            LanguageData language = GameData.Instance.m_Language;
            language.m_Table.Clear();
            language.m_PrimaryLanguage = primary;
            language.Load(primary ? "Play:tap to play\nPlain:plain" : "Play:tippen und grün spielen\nPlain:schlicht");
        }

        // A tagged object without a text.
        public static void MakeBare(string name)
        {
            PanelParts.Make(name);
        }

        public static void Apply()
        {
            s_Tool.ApplyLanguage();
        }

        // "name:font:size:text" of each text.
        public static string Texts()
        {
            string result = "";
            foreach (string name in new[] { "Play", "Best", "Plain" })
            {
                Text text = PanelParts.Find(name).GetComponent<Text>();
                result += (result.Length > 0 ? " | " : "") + name + ":" + (text.font != null ? text.font.name : "none") + ":" + text.fontSize + ":" + text.text;
            }
            return result;
        }

        public static void Destroy()
        {
            PanelParts.DestroyAll();
            GameData.Instance.m_Language.m_Table.Clear();
            GameData.Instance.m_Language.m_PrimaryLanguage = false;
        }
    }
}
