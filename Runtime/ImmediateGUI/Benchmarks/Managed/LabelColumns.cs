using ZolvaEngine;

namespace GUIBenchmarks
{
    // The texts both columns show, made once so that a frame builds no string.
    public static class LabelTexts
    {
        public const int Count = 50;
        public static readonly string[] Texts = Make();

        static string[] Make()
        {
            string[] texts = new string[Count];
            for (int i = 0; i < Count; ++i)
                texts[i] = "Label number " + i;
            return texts;
        }
    }

    // 50 labels placed by the automatic layout in one vertical group.
    public class LayoutLabelColumn : MonoBehaviour
    {
        void OnGUI()
        {
            GUILayout.BeginVertical();
            string[] texts = LabelTexts.Texts;
            for (int i = 0; i < texts.Length; ++i)
                GUILayout.Label(texts[i]);
            GUILayout.EndVertical();
        }
    }

    // The same 50 labels at fixed rects, one line of 20 pixels each.
    public class FixedLabelColumn : MonoBehaviour
    {
        GUIContent[] m_Contents;

        void OnGUI()
        {
            if (m_Contents == null)
            {
                m_Contents = new GUIContent[LabelTexts.Count];
                for (int i = 0; i < m_Contents.Length; ++i)
                    m_Contents[i] = new GUIContent(LabelTexts.Texts[i]);
            }
            GUIStyle style = GUI.skin.label;
            for (int i = 0; i < m_Contents.Length; ++i)
                GUI.Label(new Rect(0, 20 * i, 200, 20), m_Contents[i], style);
        }
    }
}
