using System;

namespace ZolvaEngine
{
    // Four floats in the engine's Vector4f layout.
    public struct Vector4
    {
        public float x;
        public float y;
        public float z;
        public float w;

        const string k_IndexMessage = "Vector4 index must be 0, 1, 2 or 3";

        public Vector4(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return x;
                    case 1: return y;
                    case 2: return z;
                    case 3: return w;
                    default: throw new IndexOutOfRangeException(k_IndexMessage);
                }
            }
            set
            {
                switch (index)
                {
                    case 0: x = value; break;
                    case 1: y = value; break;
                    case 2: z = value; break;
                    case 3: w = value; break;
                    default: throw new IndexOutOfRangeException(k_IndexMessage);
                }
            }
        }

        // Shared with Quaternion, which hashes, compares and prints its four floats the same way.
        internal static int Hash(float x, float y, float z, float w)
        {
            return FloatBits.Hash(x) ^ (FloatBits.Hash(y) << 2) ^ (FloatBits.Hash(z) >> 2) ^ (FloatBits.Hash(w) >> 1);
        }

        internal static bool Same(float x, float y, float z, float w, float ox, float oy, float oz, float ow)
        {
            return FloatBits.Same(x, ox) && FloatBits.Same(y, oy) && FloatBits.Same(z, oz) && FloatBits.Same(w, ow);
        }

        internal const string k_TextPattern = "({0:F1}, {1:F1}, {2:F1}, {3:F1})";

        public override int GetHashCode()
        {
            return Hash(x, y, z, w);
        }

        public override bool Equals(object other)
        {
            if (!(other is Vector4))
                return false;
            Vector4 v = (Vector4)other;
            return Same(x, y, z, w, v.x, v.y, v.z, v.w);
        }

        public override string ToString()
        {
            return ZolvaString.Format(k_TextPattern, x, y, z, w);
        }

        public static float Dot(Vector4 a, Vector4 b)
        {
            return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w;
        }

        public float magnitude
        {
            get { return Mathf.Sqrt(SqrMagnitude(this)); }
        }

        public static float SqrMagnitude(Vector4 a)
        {
            return ((a.x * a.x + a.y * a.y) + a.z * a.z) + a.w * a.w;
        }

        public float sqrMagnitude
        {
            get { return SqrMagnitude(this); }
        }

        public static Vector4 zero
        {
            get { return new Vector4(0f, 0f, 0f, 0f); }
        }

        public static Vector4 operator+(Vector4 a, Vector4 b)
        {
            return new Vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
        }

        public static Vector4 operator-(Vector4 a, Vector4 b)
        {
            return new Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
        }

        public static Vector4 operator*(Vector4 a, float d)
        {
            return new Vector4(a.x * d, a.y * d, a.z * d, a.w * d);
        }

        public static Vector4 operator/(Vector4 a, float d)
        {
            return new Vector4(a.x / d, a.y / d, a.z / d, a.w / d);
        }

        public static bool operator==(Vector4 lhs, Vector4 rhs)
        {
            return SqrMagnitude(lhs - rhs) < 9.99999944E-11f;
        }

        // C# pairs == with !=; it is the exact complement, as for the other vectors.
        public static bool operator!=(Vector4 lhs, Vector4 rhs)
        {
            return SqrMagnitude(lhs - rhs) >= 9.99999944E-11f;
        }
    }
}
