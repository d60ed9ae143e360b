using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // Text or raw bytes stored as an asset.
    [StructLayout(LayoutKind.Sequential)]
    public class TextAsset : Object
    {
        // The text up to its first zero byte.
        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public override string ToString()
        {
            return text;
        }
    }
}
