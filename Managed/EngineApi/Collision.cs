using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // One contact point of a 3D collision, as the receiver sees it: the normal points towards the
    // receiver; the colliders are named by instance ID, the receiver's own first (0 when missing).
    [StructLayout(LayoutKind.Sequential)]
    public struct ContactPoint
    {
#pragma warning disable 649
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal int m_ThisColliderInstanceID;
        internal int m_OtherColliderInstanceID;
#pragma warning restore 649

        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
    }

    // What a script's OnCollisionEnter, OnCollisionStay and OnCollisionExit receive; the engine
    // fills the fields, which describe the other party of the contact.
    [StructLayout(LayoutKind.Sequential)]
    public class Collision
    {
#pragma warning disable 649
        internal Vector3 m_RelativeVelocity;
        internal Rigidbody m_Rigidbody;
        internal Collider m_Collider;
        internal ContactPoint[] m_Contacts;
#pragma warning restore 649

        // The receiver's velocity minus the other party's.
        public Vector3 relativeVelocity { get { return m_RelativeVelocity; } }
        public Rigidbody rigidbody { get { return m_Rigidbody; } }
        public Collider collider { get { return m_Collider; } }
        public ContactPoint[] contacts { get { return m_Contacts; } }

        public Transform transform
        {
            get { return m_Rigidbody != null ? m_Rigidbody.transform : m_Collider.transform; }
        }

        public GameObject gameObject
        {
            get { return m_Rigidbody != null ? m_Rigidbody.gameObject : m_Collider.gameObject; }
        }
    }
}
