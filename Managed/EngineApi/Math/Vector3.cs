using System;
using System.Globalization;

namespace ZolvaEngine
{
    // Three floats in the engine's Vector3f layout; internal calls read and write it in place.
    public struct Vector3
    {
        public float x;
        public float y;
        public float z;

        const string k_IndexMessage = "Vector3 index must be 0, 1 or 2";
        const float k_NormalizeThreshold = 1E-05f;

        public Vector3(float x, float y, float z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
        }

        public Vector3(float x, float y)
        {
            this.x = x;
            this.y = y;
            z = 0f;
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
                    default: throw new IndexOutOfRangeException(k_IndexMessage);
                }
            }
        }

        public static Vector3 Lerp(Vector3 a, Vector3 b, float t)
        {
            t = Mathf.Clamp01(t);
            return new Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
        }

        public static Vector3 SmoothDamp(Vector3 current, Vector3 target, ref Vector3 currentVelocity, float smoothTime)
        {
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, float.PositiveInfinity, Time.deltaTime);
        }

        // Mathf.SmoothDamp on a vector: the speed limit bounds the length of the change, and the
        // overshoot test looks along the direction to the target.
        public static Vector3 SmoothDamp(Vector3 current, Vector3 target, ref Vector3 currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
        {
            smoothTime = Mathf.Max(0.0001f, smoothTime);
            float omega = 2f / smoothTime;
            float exp = Mathf.SmoothDampDecay(omega * deltaTime);
            Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
            Vector3 shifted = current - change;
            Vector3 temp = (currentVelocity + omega * change) * deltaTime;
            currentVelocity = exp * (currentVelocity - omega * temp);
            Vector3 output = shifted + exp * (change + temp);
            if (Dot(target - current, output - target) > 0f)
            {
                currentVelocity = (target - target) / deltaTime;
                return target;
            }
            return output;
        }

        public static Vector3 Scale(Vector3 a, Vector3 b)
        {
            return new Vector3(a.x * b.x, a.y * b.y, a.z * b.z);
        }

        public override int GetHashCode()
        {
            return FloatBits.Hash(x) ^ (FloatBits.Hash(y) << 2) ^ (FloatBits.Hash(z) >> 2);
        }

        public override bool Equals(object other)
        {
            if (!(other is Vector3))
                return false;
            return Same(this, (Vector3)other);
        }

        internal static bool Same(Vector3 a, Vector3 b)
        {
            return FloatBits.Same(a.x, b.x) && FloatBits.Same(a.y, b.y) && FloatBits.Same(a.z, b.z);
        }

        public static Vector3 Normalize(Vector3 value)
        {
            float length = Magnitude(value);
            if (length > k_NormalizeThreshold)
                return value / length;
            return zero;
        }

        public void Normalize()
        {
            this = Normalize(this);
        }

        public Vector3 normalized
        {
            get { return Normalize(this); }
        }

        public override string ToString()
        {
            return ZolvaString.Format("({0:F1}, {1:F1}, {2:F1})", x, y, z);
        }

        public string ToString(string format)
        {
            return ZolvaString.Format("({0}, {1}, {2})",
                x.ToString(format, CultureInfo.InvariantCulture),
                y.ToString(format, CultureInfo.InvariantCulture),
                z.ToString(format, CultureInfo.InvariantCulture));
        }

        public static float Dot(Vector3 lhs, Vector3 rhs)
        {
            return (lhs.x * rhs.x + lhs.y * rhs.y) + lhs.z * rhs.z;
        }

        public static float Distance(Vector3 a, Vector3 b)
        {
            return Magnitude(a - b);
        }

        public static Vector3 ClampMagnitude(Vector3 vector, float maxLength)
        {
            if (SqrMagnitude(vector) > maxLength * maxLength)
                return Normalize(vector) * maxLength;
            return vector;
        }

        public static float Magnitude(Vector3 a)
        {
            return Mathf.Sqrt(SqrMagnitude(a));
        }

        public float magnitude
        {
            get { return Magnitude(this); }
        }

        public static float SqrMagnitude(Vector3 a)
        {
            return (a.x * a.x + a.y * a.y) + a.z * a.z;
        }

        public float sqrMagnitude
        {
            get { return SqrMagnitude(this); }
        }

        public static Vector3 Min(Vector3 lhs, Vector3 rhs)
        {
            return new Vector3(Mathf.Min(lhs.x, rhs.x), Mathf.Min(lhs.y, rhs.y), Mathf.Min(lhs.z, rhs.z));
        }

        public static Vector3 Max(Vector3 lhs, Vector3 rhs)
        {
            return new Vector3(Mathf.Max(lhs.x, rhs.x), Mathf.Max(lhs.y, rhs.y), Mathf.Max(lhs.z, rhs.z));
        }

        public static Vector3 zero
        {
            get { return new Vector3(0f, 0f, 0f); }
        }

        public static Vector3 one
        {
            get { return new Vector3(1f, 1f, 1f); }
        }

        public static Vector3 forward
        {
            get { return new Vector3(0f, 0f, 1f); }
        }

        public static Vector3 back
        {
            get { return new Vector3(0f, 0f, -1f); }
        }

        public static Vector3 up
        {
            get { return new Vector3(0f, 1f, 0f); }
        }

        public static Vector3 down
        {
            get { return new Vector3(0f, -1f, 0f); }
        }

        public static Vector3 left
        {
            get { return new Vector3(-1f, 0f, 0f); }
        }

        public static Vector3 right
        {
            get { return new Vector3(1f, 0f, 0f); }
        }

        public static Vector3 operator+(Vector3 a, Vector3 b)
        {
            return new Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
        }

        public static Vector3 operator-(Vector3 a, Vector3 b)
        {
            return new Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
        }

        public static Vector3 operator-(Vector3 a)
        {
            return new Vector3(-a.x, -a.y, -a.z);
        }

        public static Vector3 operator*(Vector3 a, float d)
        {
            return new Vector3(a.x * d, a.y * d, a.z * d);
        }

        public static Vector3 operator*(float d, Vector3 a)
        {
            return new Vector3(a.x * d, a.y * d, a.z * d);
        }

        public static Vector3 operator/(Vector3 a, float d)
        {
            return new Vector3(a.x / d, a.y / d, a.z / d);
        }

        // Equal within 1e-5 of each other: the squared distance below 1e-10. NaN makes both == and
        // != false.
        public static bool operator==(Vector3 lhs, Vector3 rhs)
        {
            return SqrMagnitude(lhs - rhs) < 9.99999944E-11f;
        }

        public static bool operator!=(Vector3 lhs, Vector3 rhs)
        {
            return SqrMagnitude(lhs - rhs) >= 9.99999944E-11f;
        }
    }
}
