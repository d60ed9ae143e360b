using System.Runtime.CompilerServices;

namespace ZolvaEngine.Sprites
{
    // What UI images need of a sprite to lay out and sliced-draw it.
    public sealed class DataUtility
    {
        // (u min, v min, u max, v max) inside the border; (0, 0, 1, 1) without a texture.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector4 GetInnerUV(Sprite sprite);

        // (u min, v min, u max, v max) of the whole sprite; (0, 0, 1, 1) without a texture.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector4 GetOuterUV(Sprite sprite);

        // Transparent pixels trimmed at the left, bottom, right and top.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector4 GetPadding(Sprite sprite);

        // The borders' width and height: the smallest size a sliced image can take.
        public static Vector2 GetMinSize(Sprite sprite)
        {
            Vector2 size;
            Internal_GetMinSize(sprite, out size);
            return size;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_GetMinSize(Sprite sprite, out Vector2 output);
    }
}
