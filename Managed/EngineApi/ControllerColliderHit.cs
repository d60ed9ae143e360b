using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // What a script's OnControllerColliderHit receives: the controller that moved, the collider it
    // hit, where and with which normal, and the move's direction and length. The engine fills the
    // fields.
    [StructLayout(LayoutKind.Sequential)]
    public class ControllerColliderHit
    {
#pragma warning disable 649
        internal CharacterController m_Controller;
        internal Collider m_Collider;
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal Vector3 m_MoveDirection;
        internal float m_MoveLength;
        internal int m_Push;
#pragma warning restore 649

        public CharacterController controller { get { return m_Controller; } }
        public Collider collider { get { return m_Collider; } }
        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Vector3 moveDirection { get { return m_MoveDirection; } }
        public float moveLength { get { return m_MoveLength; } }
    }
}
