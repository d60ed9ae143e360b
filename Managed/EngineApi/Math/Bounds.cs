using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // An axis-aligned box: centre then extents, the engine's AABB layout. Extents are half the size
    // and are kept as given, negative ones included.
    public struct Bounds
    {
        Vector3 m_Center;
        Vector3 m_Extents;

        const string k_TextPattern = "Center: {0}, Extents: {1}";

        public Bounds(Vector3 center, Vector3 size)
        {
            m_Center = center;
            m_Extents = size * 0.5f;
        }

        public Vector3 center
        {
            get { return m_Center; }
            set { m_Center = value; }
        }

        public Vector3 extents
        {
            get { return m_Extents; }
            set { m_Extents = value; }
        }

        public Vector3 size
        {
            get { return m_Extents * 2f; }
            set { m_Extents = value * 0.5f; }
        }

        public Vector3 min
        {
            get { return m_Center - m_Extents; }
            set { SetMinMax(value, max); }
        }

        public Vector3 max
        {
            get { return m_Center + m_Extents; }
            set { SetMinMax(min, value); }
        }

        public void SetMinMax(Vector3 min, Vector3 max)
        {
            m_Extents = (max - min) * 0.5f;
            m_Center = min + m_Extents;
        }

        public void Encapsulate(Vector3 point)
        {
            SetMinMax(Vector3.Min(min, point), Vector3.Max(max, point));
        }

        public void Encapsulate(Bounds bounds)
        {
            Encapsulate(bounds.m_Center - bounds.m_Extents);
            Encapsulate(bounds.m_Center + bounds.m_Extents);
        }

        public void Expand(float amount)
        {
            amount *= 0.5f;
            m_Extents += new Vector3(amount, amount, amount);
        }

        public void Expand(Vector3 amount)
        {
            m_Extents += amount * 0.5f;
        }

        // Boxes that only touch at a face, edge or corner intersect.
        public bool Intersects(Bounds bounds)
        {
            Vector3 lo = min, hi = max, otherLo = bounds.min, otherHi = bounds.max;
            return lo.x <= otherHi.x && hi.x >= otherLo.x
                && lo.y <= otherHi.y && hi.y >= otherLo.y
                && lo.z <= otherHi.z && hi.z >= otherLo.z;
        }

        public bool Contains(Vector3 point)
        {
            return Internal_Contains(this, point);
        }

        static bool Internal_Contains(Bounds m, Vector3 point)
        {
            return INTERNAL_CALL_Internal_Contains(ref m, ref point);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Internal_Contains(ref Bounds m, ref Vector3 point);

        public float SqrDistance(Vector3 point)
        {
            return Internal_SqrDistance(this, point);
        }

        static float Internal_SqrDistance(Bounds m, Vector3 point)
        {
            return INTERNAL_CALL_Internal_SqrDistance(ref m, ref point);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float INTERNAL_CALL_Internal_SqrDistance(ref Bounds m, ref Vector3 point);

        public bool IntersectRay(Ray ray)
        {
            float distance;
            return Internal_IntersectRay(ray, this, out distance);
        }

        public bool IntersectRay(Ray ray, out float distance)
        {
            return Internal_IntersectRay(ray, this, out distance);
        }

        static bool Internal_IntersectRay(Ray ray, Bounds bounds, out float distance)
        {
            return INTERNAL_CALL_Internal_IntersectRay(ref ray, ref bounds, out distance);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Internal_IntersectRay(ref Ray ray, ref Bounds bounds, out float distance);

        public Vector3 ClosestPoint(Vector3 point)
        {
            return Internal_GetClosestPoint(this, point);
        }

        static Vector3 Internal_GetClosestPoint(Bounds bounds, Vector3 point)
        {
            return INTERNAL_CALL_Internal_GetClosestPoint(ref bounds, ref point);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Vector3 INTERNAL_CALL_Internal_GetClosestPoint(ref Bounds bounds, ref Vector3 point);

        public override string ToString()
        {
            return ZolvaString.Format(k_TextPattern, m_Center, m_Extents);
        }

        public string ToString(string format)
        {
            return ZolvaString.Format(k_TextPattern, m_Center.ToString(format), m_Extents.ToString(format));
        }

        public override int GetHashCode()
        {
            return m_Center.GetHashCode() ^ (m_Extents.GetHashCode() << 2);
        }

        public override bool Equals(object other)
        {
            if (!(other is Bounds))
                return false;
            Bounds b = (Bounds)other;
            return Vector3.Same(m_Center, b.m_Center) && Vector3.Same(m_Extents, b.m_Extents);
        }

        // Centre and extents each within the vectors' tolerance.
        public static bool operator==(Bounds lhs, Bounds rhs)
        {
            return lhs.m_Center == rhs.m_Center && lhs.m_Extents == rhs.m_Extents;
        }

        public static bool operator!=(Bounds lhs, Bounds rhs)
        {
            return !(lhs == rhs);
        }
    }
}
