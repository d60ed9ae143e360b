using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // Full-target copies between textures, as image filters make them: a quad over the whole
    // destination drawn from the source.
    public sealed class Graphics
    {
        // Copies source into dest (null: the screen) with the built-in copy material.
        public static void Blit(Texture source, RenderTexture dest)
        {
            Internal_BlitCopy(source, dest);
        }

        // Draws source into dest (null: the screen) with every pass of mat, in order; the source
        // goes to the material's "_MainTex" for the draw.
        public static void Blit(Texture source, RenderTexture dest, Material mat)
        {
            Internal_BlitMaterial(source, dest, mat, -1);
        }

        // As above with one pass of mat; -1 draws every pass.
        public static void Blit(Texture source, RenderTexture dest, Material mat, int pass)
        {
            Internal_BlitMaterial(source, dest, mat, pass);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_BlitCopy(Texture source, RenderTexture dest);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_BlitMaterial(Texture source, RenderTexture dest, Material mat, int pass);
    }
}
