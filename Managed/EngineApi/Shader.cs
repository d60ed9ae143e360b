using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A shader asset; materials address its properties by interned name IDs.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Shader : Object
    {
        // The same name always gives the same ID; null gives -1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PropertyToID(string name);
    }
}
