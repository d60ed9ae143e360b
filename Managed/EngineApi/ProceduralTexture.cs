using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // One generated output of a procedural material.
    [StructLayout(LayoutKind.Sequential)]
    public class ProceduralTexture : Texture
    {
        // The last generated pixels, row by row from the bottom; null (with the reason logged) unless
        // the material is readable and the output is raw.
        public Color32[] GetPixels32()
        {
            Color32[] pixels = new Color32[width * height];
            return Internal_GetPixels32(this, pixels) ? pixels : null;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool Internal_GetPixels32(ProceduralTexture texture, Color32[] pixels);
    }
}
