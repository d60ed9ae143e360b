using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // Lays text out for the UI; the engine keeps the generated vertices, characters and lines behind
    // the first field. The last request and its result are remembered, so populating again with an
    // equal string and equal settings costs no layout; the three lists are read from the engine
    // only when asked for, once per result.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class TextGenerator : IDisposable
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        const string k_StaticFontSizeWarning = "Font size and style overrides are only supported for dynamic fonts.";
        const string k_StaticFontBestFitWarning = "Best fit is only supported for dynamic fonts.";

        string m_LastString;
        // As the caller gave them, before the corrections for fonts with a fixed texture, so that
        // their warnings come once per regeneration.
        TextGenerationSettings m_LastSettings;
        bool m_HasGenerated;
        bool m_LastValid;
        readonly List<UIVertex> m_Verts;
        readonly List<UICharInfo> m_Characters;
        readonly List<UILineInfo> m_Lines;
        bool m_CachedVerts;
        bool m_CachedCharacters;
        bool m_CachedLines;

        public TextGenerator() : this(50)
        {
        }

        // Room for initialCapacity characters and a spare one, four vertices each.
        public TextGenerator(int initialCapacity)
        {
            m_Verts = new List<UIVertex>((initialCapacity + 1) * 4);
            m_Characters = new List<UICharInfo>(initialCapacity + 1);
            m_Lines = new List<UILineInfo>(20);
            Init();
        }

        // Runs on the finalizer thread, where an escaping exception would end the process: a
        // failure is logged instead. The engine generator itself is freed on the main thread.
        ~TextGenerator()
        {
            try
            {
                ((IDisposable)this).Dispose();
            }
            catch (Exception e)
            {
                Debug.LogException(e);
            }
        }

        // Frees the engine generator; a second call does nothing.
        void IDisposable.Dispose()
        {
            Dispose_cpp();
        }

        // The next Populate lays the text out again, whatever it is given.
        public void Invalidate()
        {
            m_HasGenerated = false;
        }

        // Lays str out; false when nothing was generated (no font). An equal request returns the
        // last result without asking the engine.
        public bool Populate(string str, TextGenerationSettings settings)
        {
            if (m_HasGenerated && string.Equals(str, m_LastString, StringComparison.Ordinal) && settings.Equals(m_LastSettings))
                return m_LastValid;
            m_LastString = str;
            m_HasGenerated = true;
            m_CachedVerts = false;
            m_CachedCharacters = false;
            m_CachedLines = false;
            m_LastSettings = settings;
            TextGenerationSettings s = ValidateSettings(settings);
            m_LastValid = Populate_Internal(str, s.font, s.color, s.fontSize, s.scaleFactor, s.lineSpacing, s.fontStyle, s.richText,
                s.bestFit, s.bestFitMinSize, s.bestFitMaxSize, (int)s.verticalOverflow, (int)s.horizontalOverflow, s.updateBounds,
                s.textAnchor, s.extents.x, s.extents.y, s.pivot.x, s.pivot.y, s.generateOutOfBounds);
            return m_LastValid;
        }

        // Size, style and best fit apply to dynamic fonts only; for any other font they are reset,
        // with a warning.
        static TextGenerationSettings ValidateSettings(TextGenerationSettings settings)
        {
            if (settings.font != null && settings.font.dynamic)
                return settings;
            if (settings.fontSize != 0 || settings.fontStyle != FontStyle.Normal)
            {
                Debug.LogWarning(k_StaticFontSizeWarning);
                settings.fontSize = 0;
                settings.fontStyle = FontStyle.Normal;
            }
            if (settings.bestFit)
            {
                Debug.LogWarning(k_StaticFontBestFitWarning);
                settings.bestFit = false;
            }
            return settings;
        }

        // The width of str on one line, however wide. The caller's settings are not changed.
        public float GetPreferredWidth(string str, TextGenerationSettings settings)
        {
            settings.horizontalOverflow = HorizontalWrapMode.Overflow;
            settings.verticalOverflow = VerticalWrapMode.Overflow;
            settings.updateBounds = true;
            Populate(str, settings);
            return rectExtents.width;
        }

        // The height of str wrapped as the settings wrap it, however tall. The caller's settings are
        // not changed.
        public float GetPreferredHeight(string str, TextGenerationSettings settings)
        {
            settings.verticalOverflow = VerticalWrapMode.Overflow;
            settings.updateBounds = true;
            Populate(str, settings);
            return rectExtents.height;
        }

        // The characters that drew a quad, without the spare quad the engine ends every text with.
        public int visibleCharacterCount
        {
            get
            {
                if (string.IsNullOrEmpty(m_LastString))
                    return 0;
                return Math.Min(m_LastString.Length, Math.Max(0, (vertexCount - 4) / 4));
            }
        }

        // Lays str out with the settings given one by one; false when nothing was generated (no font).
        internal bool Populate_Internal(string str, Font font, Color color, int fontSize, float scaleFactor, float lineSpacing,
            FontStyle style, bool richText, bool resizeTextForBestFit, int resizeTextMinSize, int resizeTextMaxSize,
            int verticalOverFlow, int horizontalOverflow, bool updateBounds, TextAnchor anchor, float extentsX, float extentsY,
            float pivotX, float pivotY, bool generateOutOfBounds)
        {
            return INTERNAL_CALL_Populate_Internal_cpp(this, str, font, ref color, fontSize, scaleFactor, lineSpacing, style, richText,
                resizeTextForBestFit, resizeTextMinSize, resizeTextMaxSize, verticalOverFlow, horizontalOverflow, updateBounds, anchor,
                extentsX, extentsY, pivotX, pivotY, generateOutOfBounds);
        }

        public Rect rectExtents
        {
            get
            {
                Rect value;
                INTERNAL_get_rectExtents(out value);
                return value;
            }
        }

        // The last result's vertices, read from the engine on the first ask. The list is the
        // generator's own and is refilled by the next result.
        public IList<UIVertex> vertices
        {
            get
            {
                if (!m_CachedVerts)
                {
                    GetVerticesInternal(m_Verts);
                    m_CachedVerts = true;
                }
                return m_Verts;
            }
        }

        public IList<UICharInfo> characters
        {
            get
            {
                if (!m_CachedCharacters)
                {
                    GetCharactersInternal(m_Characters);
                    m_CachedCharacters = true;
                }
                return m_Characters;
            }
        }

        public IList<UILineInfo> lines
        {
            get
            {
                if (!m_CachedLines)
                {
                    GetLinesInternal(m_Lines);
                    m_CachedLines = true;
                }
                return m_Lines;
            }
        }

        public extern int vertexCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int characterCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int lineCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int fontSizeUsedForBestFit
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public void GetVertices(List<UIVertex> vertices)
        {
            GetVerticesInternal(vertices);
        }

        public void GetCharacters(List<UICharInfo> characters)
        {
            GetCharactersInternal(characters);
        }

        public void GetLines(List<UILineInfo> lines)
        {
            GetLinesInternal(lines);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern UIVertex[] GetVerticesArray();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern UICharInfo[] GetCharactersArray();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern UILineInfo[] GetLinesArray();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Dispose_cpp();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Populate_Internal_cpp(TextGenerator self, string str, Font font, ref Color color,
            int fontSize, float scaleFactor, float lineSpacing, FontStyle style, bool richText, bool resizeTextForBestFit,
            int resizeTextMinSize, int resizeTextMaxSize, int verticalOverFlow, int horizontalOverflow, bool updateBounds,
            TextAnchor anchor, float extentsX, float extentsY, float pivotX, float pivotY, bool generateOutOfBounds);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_rectExtents(out Rect value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetVerticesInternal(object vertices);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetCharactersInternal(object characters);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetLinesInternal(object lines);
    }
}
