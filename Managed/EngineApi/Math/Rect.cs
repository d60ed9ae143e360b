namespace ZolvaEngine
{
    // x, y, width and height in the engine's Rectf layout.
    public struct Rect
    {
        float m_XMin;
        float m_YMin;
        float m_Width;
        float m_Height;

        public Rect(float x, float y, float width, float height)
        {
            m_XMin = x;
            m_YMin = y;
            m_Width = width;
            m_Height = height;
        }

        public float x
        {
            get { return m_XMin; }
            set { m_XMin = value; }
        }

        public float y
        {
            get { return m_YMin; }
            set { m_YMin = value; }
        }

        public float width
        {
            get { return m_Width; }
            set { m_Width = value; }
        }

        public float height
        {
            get { return m_Height; }
            set { m_Height = value; }
        }

        public static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax)
        {
            return new Rect(xmin, ymin, xmax - xmin, ymax - ymin);
        }

        public float xMin
        {
            get { return m_XMin; }
        }

        public float yMin
        {
            get { return m_YMin; }
        }

        public float xMax
        {
            get { return m_XMin + m_Width; }
        }

        public float yMax
        {
            get { return m_YMin + m_Height; }
        }

        public Vector2 position
        {
            get { return new Vector2(m_XMin, m_YMin); }
        }

        public Vector2 size
        {
            get { return new Vector2(m_Width, m_Height); }
        }

        public Vector2 center
        {
            get { return new Vector2(m_XMin + m_Width * 0.5f, m_YMin + m_Height * 0.5f); }
        }

        // The minimum edges are inside, the maximum ones outside.
        public bool Contains(Vector2 point)
        {
            return point.x >= m_XMin && point.x < m_XMin + m_Width && point.y >= m_YMin && point.y < m_YMin + m_Height;
        }

        public bool Contains(Vector3 point)
        {
            return Contains((Vector2)point);
        }

        public override string ToString()
        {
            return ZolvaString.Format("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", m_XMin, m_YMin, m_Width, m_Height);
        }

        public override int GetHashCode()
        {
            return FloatBits.Hash(m_XMin) ^ (FloatBits.Hash(m_Width) << 2) ^ (FloatBits.Hash(m_YMin) >> 2) ^ (FloatBits.Hash(m_Height) >> 1);
        }

        public override bool Equals(object other)
        {
            if (!(other is Rect))
                return false;
            Rect r = (Rect)other;
            return Vector4.Same(m_XMin, m_YMin, m_Width, m_Height, r.m_XMin, r.m_YMin, r.m_Width, r.m_Height);
        }

        // Exact, field by field; NaN is unequal to everything.
        public static bool operator==(Rect lhs, Rect rhs)
        {
            return lhs.m_XMin == rhs.m_XMin && lhs.m_YMin == rhs.m_YMin && lhs.m_Width == rhs.m_Width && lhs.m_Height == rhs.m_Height;
        }

        // C# pairs == with !=.
        public static bool operator!=(Rect lhs, Rect rhs)
        {
            return !(lhs == rhs);
        }
    }
}
