using System.Collections.Generic;

namespace ZolvaEngine.UI
{
    // Which enabled texts draw with which font, so that all of them redraw when a dynamic font's
    // glyph texture is rebuilt and their texture coordinates go stale. A font's list stays in the
    // map once made; the handler is subscribed once per font listed, and each subscription redraws
    // the texts of the font that was rebuilt.
    public static class FontUpdateTracker
    {
        static readonly Dictionary<Font, List<Text>> s_Tracked;

        static FontUpdateTracker()
        {
            s_Tracked = new Dictionary<Font, List<Text>>();
        }

        public static void TrackText(Text t)
        {
            if (t.font == null)
                return;
            List<Text> texts;
            if (!s_Tracked.TryGetValue(t.font, out texts))
            {
                texts = new List<Text>();
                s_Tracked.Add(t.font, texts);
                Font.fontTextureRebuilt += RebuildTextsForFont;
            }
            if (!texts.Contains(t))
                texts.Add(t);
        }

        public static void UntrackText(Text t)
        {
            if (t.font == null)
                return;
            List<Text> texts;
            if (!s_Tracked.TryGetValue(t.font, out texts))
                return;
            texts.Remove(t);
        }

        // The count is read again at every step: a text that untracks itself shortens the list.
        static void RebuildTextsForFont(Font font)
        {
            List<Text> texts;
            if (!s_Tracked.TryGetValue(font, out texts))
                return;
            for (int i = 0; i < texts.Count; i++)
                texts[i].OnFontTextureChanged();
        }
    }
}
