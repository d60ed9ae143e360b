using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // Up to four bones influencing a vertex. The engine reads it by address: the four weights, then
    // the four bone indices (32 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct BoneWeight
    {
        float m_Weight0;
        float m_Weight1;
        float m_Weight2;
        float m_Weight3;
        int m_BoneIndex0;
        int m_BoneIndex1;
        int m_BoneIndex2;
        int m_BoneIndex3;

        public float weight0 { get { return m_Weight0; } set { m_Weight0 = value; } }
        public float weight1 { get { return m_Weight1; } set { m_Weight1 = value; } }
        public float weight2 { get { return m_Weight2; } set { m_Weight2 = value; } }
        public float weight3 { get { return m_Weight3; } set { m_Weight3 = value; } }
        public int boneIndex0 { get { return m_BoneIndex0; } set { m_BoneIndex0 = value; } }
        public int boneIndex1 { get { return m_BoneIndex1; } set { m_BoneIndex1 = value; } }
        public int boneIndex2 { get { return m_BoneIndex2; } set { m_BoneIndex2 = value; } }
        public int boneIndex3 { get { return m_BoneIndex3; } set { m_BoneIndex3 = value; } }

        public override int GetHashCode()
        {
            return m_BoneIndex0 ^ (m_BoneIndex1 << 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1)
                ^ (FloatBits.Hash(m_Weight0) << 5) ^ (FloatBits.Hash(m_Weight1) << 4)
                ^ (FloatBits.Hash(m_Weight2) >> 4) ^ (FloatBits.Hash(m_Weight3) >> 3);
        }

        // Exact: indices equal and weights equal as a Vector4's boxed equality sees them.
        public override bool Equals(object other)
        {
            if (!(other is BoneWeight))
                return false;
            BoneWeight b = (BoneWeight)other;
            return m_BoneIndex0 == b.m_BoneIndex0 && m_BoneIndex1 == b.m_BoneIndex1 && m_BoneIndex2 == b.m_BoneIndex2
                && m_BoneIndex3 == b.m_BoneIndex3
                && Vector4.Same(m_Weight0, m_Weight1, m_Weight2, m_Weight3, b.m_Weight0, b.m_Weight1, b.m_Weight2, b.m_Weight3);
        }

        // Approximate: indices equal and weights within Vector4's == tolerance.
        public static bool operator ==(BoneWeight a, BoneWeight b)
        {
            return a.m_BoneIndex0 == b.m_BoneIndex0 && a.m_BoneIndex1 == b.m_BoneIndex1 && a.m_BoneIndex2 == b.m_BoneIndex2
                && a.m_BoneIndex3 == b.m_BoneIndex3
                && new Vector4(a.m_Weight0, a.m_Weight1, a.m_Weight2, a.m_Weight3) == new Vector4(b.m_Weight0, b.m_Weight1, b.m_Weight2, b.m_Weight3);
        }

        public static bool operator !=(BoneWeight a, BoneWeight b)
        {
            return !(a == b);
        }
    }
}
