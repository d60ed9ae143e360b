using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A generated character: the caret before it and its advance.
    [StructLayout(LayoutKind.Sequential)]
    public struct UICharInfo
    {
        public Vector2 cursorPos;
        public float charWidth;
    }
}
