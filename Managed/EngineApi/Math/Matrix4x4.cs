using System;
using System.Globalization;
using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // Sixteen floats column by column (mRowColumn), the engine's Matrix4x4f layout.
    public struct Matrix4x4
    {
        public float m00;
        public float m10;
        public float m20;
        public float m30;
        public float m01;
        public float m11;
        public float m21;
        public float m31;
        public float m02;
        public float m12;
        public float m22;
        public float m32;
        public float m03;
        public float m13;
        public float m23;
        public float m33;

        const string k_IndexMessage = "Matrix4x4 index must be 0 to 15";

        // Row and column count from 0; storage goes column by column.
        public float this[int row, int column]
        {
            get { return this[row + column * 4]; }
            set { this[row + column * 4] = value; }
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0: return m00;
                    case 1: return m10;
                    case 2: return m20;
                    case 3: return m30;
                    case 4: return m01;
                    case 5: return m11;
                    case 6: return m21;
                    case 7: return m31;
                    case 8: return m02;
                    case 9: return m12;
                    case 10: return m22;
                    case 11: return m32;
                    case 12: return m03;
                    case 13: return m13;
                    case 14: return m23;
                    case 15: return m33;
                    default: throw new IndexOutOfRangeException(k_IndexMessage);
                }
            }
            set
            {
                switch (index)
                {
                    case 0: m00 = value; break;
                    case 1: m10 = value; break;
                    case 2: m20 = value; break;
                    case 3: m30 = value; break;
                    case 4: m01 = value; break;
                    case 5: m11 = value; break;
                    case 6: m21 = value; break;
                    case 7: m31 = value; break;
                    case 8: m02 = value; break;
                    case 9: m12 = value; break;
                    case 10: m22 = value; break;
                    case 11: m32 = value; break;
                    case 12: m03 = value; break;
                    case 13: m13 = value; break;
                    case 14: m23 = value; break;
                    case 15: m33 = value; break;
                    default: throw new IndexOutOfRangeException(k_IndexMessage);
                }
            }
        }

        public Vector4 GetColumn(int i)
        {
            return new Vector4(this[i * 4], this[i * 4 + 1], this[i * 4 + 2], this[i * 4 + 3]);
        }

        public Vector4 GetRow(int i)
        {
            return new Vector4(this[i], this[i + 4], this[i + 8], this[i + 12]);
        }

        public void SetColumn(int i, Vector4 v)
        {
            this[i * 4] = v.x;
            this[i * 4 + 1] = v.y;
            this[i * 4 + 2] = v.z;
            this[i * 4 + 3] = v.w;
        }

        public void SetRow(int i, Vector4 v)
        {
            this[i] = v.x;
            this[i + 4] = v.y;
            this[i + 8] = v.z;
            this[i + 12] = v.w;
        }

        // Projects through w: one division, then three products.
        public Vector3 MultiplyPoint(Vector3 v)
        {
            Vector3 result = MultiplyPoint3x4(v);
            float w = 1f / (((m30 * v.x + m31 * v.y) + m32 * v.z) + m33);
            result.x *= w;
            result.y *= w;
            result.z *= w;
            return result;
        }

        public Vector3 MultiplyPoint3x4(Vector3 v)
        {
            Vector3 result;
            result.x = ((m00 * v.x + m01 * v.y) + m02 * v.z) + m03;
            result.y = ((m10 * v.x + m11 * v.y) + m12 * v.z) + m13;
            result.z = ((m20 * v.x + m21 * v.y) + m22 * v.z) + m23;
            return result;
        }

        public Vector3 MultiplyVector(Vector3 v)
        {
            Vector3 result;
            result.x = (m00 * v.x + m01 * v.y) + m02 * v.z;
            result.y = (m10 * v.x + m11 * v.y) + m12 * v.z;
            result.z = (m20 * v.x + m21 * v.y) + m22 * v.z;
            return result;
        }

        public static Matrix4x4 Scale(Vector3 v)
        {
            Matrix4x4 m = zero;
            m.m00 = v.x;
            m.m11 = v.y;
            m.m22 = v.z;
            m.m33 = 1f;
            return m;
        }

        public static Matrix4x4 zero
        {
            get { return new Matrix4x4(); }
        }

        public static Matrix4x4 identity
        {
            get
            {
                Matrix4x4 m = zero;
                m.m00 = 1f;
                m.m11 = 1f;
                m.m22 = 1f;
                m.m33 = 1f;
                return m;
            }
        }

        public void SetTRS(Vector3 pos, Quaternion q, Vector3 s)
        {
            this = TRS(pos, q, s);
        }

        // Applying the product applies rhs first.
        public static Matrix4x4 operator*(Matrix4x4 lhs, Matrix4x4 rhs)
        {
            Matrix4x4 result;
            result.m00 = ((lhs.m00 * rhs.m00 + lhs.m01 * rhs.m10) + lhs.m02 * rhs.m20) + lhs.m03 * rhs.m30;
            result.m10 = ((lhs.m10 * rhs.m00 + lhs.m11 * rhs.m10) + lhs.m12 * rhs.m20) + lhs.m13 * rhs.m30;
            result.m20 = ((lhs.m20 * rhs.m00 + lhs.m21 * rhs.m10) + lhs.m22 * rhs.m20) + lhs.m23 * rhs.m30;
            result.m30 = ((lhs.m30 * rhs.m00 + lhs.m31 * rhs.m10) + lhs.m32 * rhs.m20) + lhs.m33 * rhs.m30;
            result.m01 = ((lhs.m00 * rhs.m01 + lhs.m01 * rhs.m11) + lhs.m02 * rhs.m21) + lhs.m03 * rhs.m31;
            result.m11 = ((lhs.m10 * rhs.m01 + lhs.m11 * rhs.m11) + lhs.m12 * rhs.m21) + lhs.m13 * rhs.m31;
            result.m21 = ((lhs.m20 * rhs.m01 + lhs.m21 * rhs.m11) + lhs.m22 * rhs.m21) + lhs.m23 * rhs.m31;
            result.m31 = ((lhs.m30 * rhs.m01 + lhs.m31 * rhs.m11) + lhs.m32 * rhs.m21) + lhs.m33 * rhs.m31;
            result.m02 = ((lhs.m00 * rhs.m02 + lhs.m01 * rhs.m12) + lhs.m02 * rhs.m22) + lhs.m03 * rhs.m32;
            result.m12 = ((lhs.m10 * rhs.m02 + lhs.m11 * rhs.m12) + lhs.m12 * rhs.m22) + lhs.m13 * rhs.m32;
            result.m22 = ((lhs.m20 * rhs.m02 + lhs.m21 * rhs.m12) + lhs.m22 * rhs.m22) + lhs.m23 * rhs.m32;
            result.m32 = ((lhs.m30 * rhs.m02 + lhs.m31 * rhs.m12) + lhs.m32 * rhs.m22) + lhs.m33 * rhs.m32;
            result.m03 = ((lhs.m00 * rhs.m03 + lhs.m01 * rhs.m13) + lhs.m02 * rhs.m23) + lhs.m03 * rhs.m33;
            result.m13 = ((lhs.m10 * rhs.m03 + lhs.m11 * rhs.m13) + lhs.m12 * rhs.m23) + lhs.m13 * rhs.m33;
            result.m23 = ((lhs.m20 * rhs.m03 + lhs.m21 * rhs.m13) + lhs.m22 * rhs.m23) + lhs.m23 * rhs.m33;
            result.m33 = ((lhs.m30 * rhs.m03 + lhs.m31 * rhs.m13) + lhs.m32 * rhs.m23) + lhs.m33 * rhs.m33;
            return result;
        }

        public static Vector4 operator*(Matrix4x4 lhs, Vector4 v)
        {
            Vector4 result;
            result.x = ((lhs.m00 * v.x + lhs.m01 * v.y) + lhs.m02 * v.z) + lhs.m03 * v.w;
            result.y = ((lhs.m10 * v.x + lhs.m11 * v.y) + lhs.m12 * v.z) + lhs.m13 * v.w;
            result.z = ((lhs.m20 * v.x + lhs.m21 * v.y) + lhs.m22 * v.z) + lhs.m23 * v.w;
            result.w = ((lhs.m30 * v.x + lhs.m31 * v.y) + lhs.m32 * v.z) + lhs.m33 * v.w;
            return result;
        }

        // Column by column with the vectors' tolerance.
        public static bool operator==(Matrix4x4 lhs, Matrix4x4 rhs)
        {
            return lhs.GetColumn(0) == rhs.GetColumn(0) && lhs.GetColumn(1) == rhs.GetColumn(1)
                && lhs.GetColumn(2) == rhs.GetColumn(2) && lhs.GetColumn(3) == rhs.GetColumn(3);
        }

        public static bool operator!=(Matrix4x4 lhs, Matrix4x4 rhs)
        {
            return !(lhs == rhs);
        }

        public override int GetHashCode()
        {
            return GetColumn(0).GetHashCode() ^ (GetColumn(1).GetHashCode() << 2) ^ (GetColumn(2).GetHashCode() >> 2) ^ (GetColumn(3).GetHashCode() >> 1);
        }

        public override bool Equals(object other)
        {
            if (!(other is Matrix4x4))
                return false;
            Matrix4x4 m = (Matrix4x4)other;
            for (int i = 0; i < 4; ++i)
            {
                if (!Vector4.Same(this[i * 4], this[i * 4 + 1], this[i * 4 + 2], this[i * 4 + 3], m[i * 4], m[i * 4 + 1], m[i * 4 + 2], m[i * 4 + 3]))
                    return false;
            }
            return true;
        }

        // Row by row, one line per row.
        public override string ToString()
        {
            return ZolvaString.Format("{0:F5} {1:F5} {2:F5} {3:F5}\n{4:F5} {5:F5} {6:F5} {7:F5}\n{8:F5} {9:F5} {10:F5} {11:F5}\n{12:F5} {13:F5} {14:F5} {15:F5}\n", m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
        }

        public string ToString(string format)
        {
            return ZolvaString.Format("{0} {1} {2} {3}\n{4} {5} {6} {7}\n{8} {9} {10} {11}\n{12} {13} {14} {15}\n",
                m00.ToString(format, CultureInfo.InvariantCulture),
                m01.ToString(format, CultureInfo.InvariantCulture),
                m02.ToString(format, CultureInfo.InvariantCulture),
                m03.ToString(format, CultureInfo.InvariantCulture),
                m10.ToString(format, CultureInfo.InvariantCulture),
                m11.ToString(format, CultureInfo.InvariantCulture),
                m12.ToString(format, CultureInfo.InvariantCulture),
                m13.ToString(format, CultureInfo.InvariantCulture),
                m20.ToString(format, CultureInfo.InvariantCulture),
                m21.ToString(format, CultureInfo.InvariantCulture),
                m22.ToString(format, CultureInfo.InvariantCulture),
                m23.ToString(format, CultureInfo.InvariantCulture),
                m30.ToString(format, CultureInfo.InvariantCulture),
                m31.ToString(format, CultureInfo.InvariantCulture),
                m32.ToString(format, CultureInfo.InvariantCulture),
                m33.ToString(format, CultureInfo.InvariantCulture));
        }

        public Matrix4x4 inverse
        {
            get { return Inverse(this); }
        }

        public Matrix4x4 transpose
        {
            get { return Transpose(this); }
        }

        public static Matrix4x4 Inverse(Matrix4x4 m)
        {
            return INTERNAL_CALL_Inverse(ref m);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Matrix4x4 INTERNAL_CALL_Inverse(ref Matrix4x4 m);

        public static Matrix4x4 Transpose(Matrix4x4 m)
        {
            return INTERNAL_CALL_Transpose(ref m);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Matrix4x4 INTERNAL_CALL_Transpose(ref Matrix4x4 m);

        public static bool Invert(Matrix4x4 inMatrix, out Matrix4x4 dest)
        {
            return INTERNAL_CALL_Invert(ref inMatrix, out dest);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Invert(ref Matrix4x4 inMatrix, out Matrix4x4 dest);

        public extern bool isIdentity
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s)
        {
            return INTERNAL_CALL_TRS(ref pos, ref q, ref s);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Matrix4x4 INTERNAL_CALL_TRS(ref Vector3 pos, ref Quaternion q, ref Vector3 s);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
    }
}
