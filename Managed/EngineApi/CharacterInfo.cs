using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // One glyph of a font.
    [StructLayout(LayoutKind.Sequential)]
    public struct CharacterInfo
    {
        // The character code.
        public int index;
        // Texture coordinates of the glyph.
        public Rect uv;
        // The glyph's quad relative to the pen; a negative height runs downward from the top.
        public Rect vert;
        // The advance.
        public float width;
        public int size;
        public FontStyle style;
        // The texture coordinates are rotated in the atlas.
        public bool flipped;
        public int verticalOffset;
    }
}
