using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A renderer whose mesh its bones and blend-shape weights deform each frame. A weight of 100
    // applies a blend shape fully; an index past the mesh's blend shapes is logged and ignored.
    [StructLayout(LayoutKind.Sequential)]
    public class SkinnedMeshRenderer : Renderer
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetBlendShapeWeight(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetBlendShapeWeight(int index, float value);
    }
}
