using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // The engine's 60-byte UI vertex, passed to and from the engine as raw memory: the fields and
    // their order are the engine's.
    [StructLayout(LayoutKind.Sequential)]
    public struct UIVertex
    {
        public Vector3 position;
        public Vector3 normal;
        public Color32 color;
        public Vector2 uv0;
        public Vector2 uv1;
        public Vector4 tangent;
    }
}
