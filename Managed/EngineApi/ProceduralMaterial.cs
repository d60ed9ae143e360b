using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A material whose textures a procedural graph generates on the procedural thread.
    [StructLayout(LayoutKind.Sequential)]
    public class ProceduralMaterial : Material
    {
        // Wrappers come from the engine, bound to the material it loaded or copied.
        ProceduralMaterial()
        {
        }

        // Asks for a new generation of every texture; a copied material makes its own textures here.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RebuildTextures();
    }
}
