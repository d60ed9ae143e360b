using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A generated character: the caret before it and its advance. 12 bytes, as the engine writes
    // them into the lists it fills.
    [StructLayout(LayoutKind.Sequential)]
    public struct UICharInfo
    {
        public Vector2 cursorPosition;
        public float charWidth;
    }
}
