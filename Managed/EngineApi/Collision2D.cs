using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // One contact point of a 2D collision, as the receiver sees it: collider is the other party,
    // otherCollider the receiver's own, and the normal points towards the receiver.
    [StructLayout(LayoutKind.Sequential)]
    public struct ContactPoint2D
    {
#pragma warning disable 649
        Vector2 m_Point;
        Vector2 m_Normal;
        Collider2D m_Collider;
        Collider2D m_OtherCollider;
#pragma warning restore 649

        public Vector2 point { get { return m_Point; } }
        public Vector2 normal { get { return m_Normal; } }
        public Collider2D collider { get { return m_Collider; } }
        public Collider2D otherCollider { get { return m_OtherCollider; } }
    }

    // What a script's OnCollisionEnter2D, OnCollisionStay2D and OnCollisionExit2D receive; the
    // engine fills the fields, which describe the other party of the contact.
    [StructLayout(LayoutKind.Sequential)]
    public class Collision2D
    {
#pragma warning disable 649
        internal Rigidbody2D m_Rigidbody;
        internal Collider2D m_Collider;
        internal ContactPoint2D[] m_Contacts;
        internal Vector2 m_RelativeVelocity;
        internal bool m_Enabled;
#pragma warning restore 649

        public bool enabled { get { return m_Enabled; } }
        public Rigidbody2D rigidbody { get { return m_Rigidbody; } }
        public Collider2D collider { get { return m_Collider; } }

        public Transform transform
        {
            get { return m_Rigidbody != null ? m_Rigidbody.transform : m_Collider.transform; }
        }

        public GameObject gameObject
        {
            get { return m_Rigidbody != null ? m_Rigidbody.gameObject : m_Collider.gameObject; }
        }

        public ContactPoint2D[] contacts { get { return m_Contacts; } }
        // The receiver's velocity minus the other party's, at the first contact point.
        public Vector2 relativeVelocity { get { return m_RelativeVelocity; } }
    }
}
