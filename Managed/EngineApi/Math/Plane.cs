namespace ZolvaEngine
{
    // The points p with normal · p + distance = 0.
    public struct Plane
    {
        Vector3 m_Normal;
        float m_Distance;

        // The distance comes from the normal as passed, so an unnormalised normal scales it.
        public Plane(Vector3 inNormal, Vector3 inPoint)
        {
            m_Normal = Vector3.Normalize(inNormal);
            m_Distance = -Vector3.Dot(inNormal, inPoint);
        }

        public Vector3 normal
        {
            get { return m_Normal; }
        }

        public float distance
        {
            get { return m_Distance; }
        }

        // Where ray meets the plane, in front of its origin. A ray parallel to the plane gives false
        // with enter 0; a plane behind the origin gives false with a negative enter.
        public bool Raycast(Ray ray, out float enter)
        {
            float vdot = Vector3.Dot(ray.direction, m_Normal);
            if (Mathf.Approximately(vdot, 0f))
            {
                enter = 0f;
                return false;
            }
            float ndot = -Vector3.Dot(m_Normal, ray.origin) - m_Distance;
            enter = ndot / vdot;
            return enter > 0f;
        }
    }
}
