using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // One glyph of a font. The derived sizes truncate towards zero.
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

        public int advance
        {
            get { return (int)width; }
        }

        public int glyphWidth
        {
            get { return (int)vert.width; }
        }

        public int glyphHeight
        {
            get { return (int)(-vert.height); }
        }

        public int bearing
        {
            get { return (int)vert.x; }
        }

        public int minX
        {
            get { return (int)vert.x; }
        }

        public int maxX
        {
            get { return (int)(vert.x + vert.width); }
        }

        public int minY
        {
            get { return verticalOffset + (int)(vert.y + vert.height); }
        }

        public int maxY
        {
            get { return verticalOffset + (int)vert.y; }
        }

        public Vector2 uvBottomLeftUnflipped
        {
            get { return new Vector2(uv.x, uv.y); }
        }

        public Vector2 uvBottomRightUnflipped
        {
            get { return new Vector2(uv.x + uv.width, uv.y); }
        }

        public Vector2 uvTopRightUnflipped
        {
            get { return new Vector2(uv.x + uv.width, uv.y + uv.height); }
        }

        public Vector2 uvTopLeftUnflipped
        {
            get { return new Vector2(uv.x, uv.y + uv.height); }
        }

        public Vector2 uvBottomLeft
        {
            get { return uvBottomLeftUnflipped; }
        }

        // A flipped glyph lies rotated in the atlas, so its right and top corners trade places.
        public Vector2 uvBottomRight
        {
            get { return flipped ? uvTopLeftUnflipped : uvBottomRightUnflipped; }
        }

        public Vector2 uvTopRight
        {
            get { return uvTopRightUnflipped; }
        }

        public Vector2 uvTopLeft
        {
            get { return flipped ? uvBottomRightUnflipped : uvTopLeftUnflipped; }
        }
    }
}
