using System;
using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // A font asset; a dynamic one rasterises its glyphs into its texture as texts need them.
    public sealed class Font : Object
    {
        public delegate void FontTextureRebuildCallback();

        // Raised for any font whose glyph texture was rebuilt, so that texts drawn with it regenerate.
        public static event Action<Font> fontTextureRebuilt;

        event FontTextureRebuildCallback m_FontTextureRebuildCallback;

        // The font's default material.
        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool dynamic
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int fontSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasCharacter(char c);

        // Called by the engine after the font loads and whenever its glyph texture was rebuilt.
        static void InvokeTextureRebuilt_Internal(Font font)
        {
            Action<Font> handlers = fontTextureRebuilt;
            if (handlers != null)
                handlers(font);
            if (font.m_FontTextureRebuildCallback != null)
                font.m_FontTextureRebuildCallback();
        }
    }
}
