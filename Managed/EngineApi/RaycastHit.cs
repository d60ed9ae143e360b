using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // One hit of a 3D query; the engine writes this layout.
    [StructLayout(LayoutKind.Sequential)]
    public struct RaycastHit
    {
#pragma warning disable 169, 649
        Vector3 m_Point;
        Vector3 m_Normal;
        int m_FaceID;
        float m_Distance;
        Vector2 m_UV;
        Collider m_Collider;
#pragma warning restore 169, 649

        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        // From the ray's origin to point.
        public float distance { get { return m_Distance; } }
        // Null after a miss.
        public Collider collider { get { return m_Collider; } }
    }
}
