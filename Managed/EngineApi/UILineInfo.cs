using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A generated line: its first character and its height in pixels. 8 bytes, as the engine
    // writes them into the lists it fills.
    [StructLayout(LayoutKind.Sequential)]
    public struct UILineInfo
    {
        public int startCharIndex;
        public int height;
    }
}
