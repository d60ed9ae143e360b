using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // How Rigidbody2D.AddForce applies its force.
    public enum ForceMode2D
    {
        Force = 0,
        Impulse = 1
    }

    // One hit of a 2D query; the engine writes this layout.
    [StructLayout(LayoutKind.Sequential)]
    public struct RaycastHit2D
    {
#pragma warning disable 169, 649
        Vector2 m_Centroid;
        Vector2 m_Point;
        Vector2 m_Normal;
        float m_Distance;
        float m_Fraction;
        Collider2D m_Collider;
#pragma warning restore 169, 649

        public Vector2 point { get { return m_Point; } }
        public Vector2 normal { get { return m_Normal; } }
        // Along the cast: 0 at its start, 1 at its end (the distance for an unbounded cast).
        public float fraction { get { return m_Fraction; } }
        public Collider2D collider { get { return m_Collider; } }

        public Rigidbody2D rigidbody
        {
            get { return m_Collider ? m_Collider.attachedRigidbody : null; }
        }

        // The body's transform when the collider has one, else the collider's.
        public Transform transform
        {
            get
            {
                Rigidbody2D body = rigidbody;
                if (body)
                    return body.transform;
                if (m_Collider)
                    return m_Collider.transform;
                return null;
            }
        }
    }

    // Queries of the 2D physics world.
    public class Physics2D
    {
        // Every layer except "Ignore Raycast" (2).
        public const int DefaultRaycastLayers = -5;

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int INTERNAL_CALL_Internal_Raycast(ref Vector2 origin, ref Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth, ref RaycastHit2D hit);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern RaycastHit2D[] INTERNAL_CALL_RaycastAll(ref Vector2 origin, ref Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth);

        static void Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth, ref RaycastHit2D hit)
        {
            INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, distance, layerMask, minDepth, maxDepth, ref hit);
        }

        // The first hit along the direction; a miss gives a zeroed record whose collider is null.
        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth)
        {
            RaycastHit2D hit = new RaycastHit2D();
            Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, ref hit);
            return hit;
        }

        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = float.PositiveInfinity, int layerMask = DefaultRaycastLayers)
        {
            return Raycast(origin, direction, distance, layerMask, float.NegativeInfinity, float.PositiveInfinity);
        }

        // Every hit along the direction, nearest first; an empty array when there is none.
        public static RaycastHit2D[] RaycastAll(Vector2 origin, Vector2 direction, float distance = float.PositiveInfinity, int layerMask = DefaultRaycastLayers)
        {
            return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, layerMask, float.NegativeInfinity, float.PositiveInfinity);
        }
    }
}
