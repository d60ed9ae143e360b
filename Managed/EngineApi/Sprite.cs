using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A rectangle of a texture drawn as a sprite. Sizes are in pixels.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Sprite : Object
    {
        // The rectangle in the source texture.
        public Rect rect
        {
            get
            {
                Rect value;
                INTERNAL_get_rect(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_rect(out Rect value);

        // The rectangle in the texture it is drawn from; a sprite packed along its outline has none
        // and raises ZolvaException.
        public Rect textureRect
        {
            get
            {
                Rect value;
                INTERNAL_get_textureRect(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_textureRect(out Rect value);

        // Left, bottom, right, top.
        public Vector4 border
        {
            get
            {
                Vector4 value;
                INTERNAL_get_border(out value);
                return value;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_border(out Vector4 value);

        // The texture it is drawn from: its atlas when packed.
        public extern Texture2D texture
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float pixelsPerUnit
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
