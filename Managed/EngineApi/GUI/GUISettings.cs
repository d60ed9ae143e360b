using System;

namespace ZolvaEngine
{
    // The text-editing settings a skin carries; read by whoever edits text with the skin.
    [Serializable]
    public sealed class GUISettings
    {
#pragma warning disable 414
        [SerializeField]
        bool m_DoubleClickSelectsWord = true;
        [SerializeField]
        bool m_TripleClickSelectsLine = true;
        [SerializeField]
        Color m_CursorColor = new Color(1, 1, 1, 1);
        [SerializeField]
        float m_CursorFlashSpeed = -1;
        [SerializeField]
        Color m_SelectionColor = new Color(0.5f, 0.5f, 1.0f, 1.0f);
#pragma warning restore 414
    }
}
