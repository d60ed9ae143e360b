using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A text drawn over the camera's image at its transform's viewport position.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIText : GUIElement
    {
        // The text's own copy of its material, made on first access.
        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
