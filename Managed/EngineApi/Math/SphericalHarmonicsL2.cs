using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine.Rendering
{
    // Third-order spherical harmonics: nine coefficients per colour channel, red first. The engine
    // reads the 27 floats by address, so their order is fixed.
    [StructLayout(LayoutKind.Sequential)]
    public struct SphericalHarmonicsL2
    {
#pragma warning disable 169
        float shr0, shr1, shr2, shr3, shr4, shr5, shr6, shr7, shr8;
        float shg0, shg1, shg2, shg3, shg4, shg5, shg6, shg7, shg8;
        float shb0, shb1, shb2, shb3, shb4, shb5, shb6, shb7, shb8;
#pragma warning restore 169

        const int k_Count = 27;
        const string k_IndexError = "Invalid SH index!";

        public void Clear()
        {
            INTERNAL_CALL_ClearInternal(ref this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ClearInternal(ref SphericalHarmonicsL2 sh);

        public void AddAmbientLight(Color color)
        {
            INTERNAL_CALL_AddAmbientLightInternal(ref color, ref this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_AddAmbientLightInternal(ref Color color, ref SphericalHarmonicsL2 sh);

        // The light's colour counts twice its intensity.
        public void AddDirectionalLight(Vector3 direction, Color color, float intensity)
        {
            Color scaled = color * (2f * intensity);
            INTERNAL_CALL_AddDirectionalLightInternal(ref direction, ref scaled, ref this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_AddDirectionalLightInternal(ref Vector3 direction, ref Color color, ref SphericalHarmonicsL2 sh);

        // Only the combined index rgb * 9 + coefficient is checked: [0, 20] is blue coefficient 2.
        public unsafe float this[int rgb, int coefficient]
        {
            get
            {
                int index = rgb * 9 + coefficient;
                if (index < 0 || index >= k_Count)
                    throw new IndexOutOfRangeException(k_IndexError);
                fixed (float* first = &shr0)
                    return first[index];
            }
            set
            {
                int index = rgb * 9 + coefficient;
                if (index < 0 || index >= k_Count)
                    throw new IndexOutOfRangeException(k_IndexError);
                fixed (float* first = &shr0)
                    first[index] = value;
            }
        }

        // Over the floats' bits: -0 and +0 hash apart although == holds.
        public override unsafe int GetHashCode()
        {
            int h = 17;
            fixed (float* first = &shr0)
            {
                for (int i = 0; i < k_Count; ++i)
                    h = unchecked(h * 23 + FloatBits.Hash(first[i]));
            }
            return h;
        }

        public override bool Equals(object other)
        {
            if (!(other is SphericalHarmonicsL2))
                return false;
            return this == (SphericalHarmonicsL2)other;
        }

        public static unsafe bool operator ==(SphericalHarmonicsL2 lhs, SphericalHarmonicsL2 rhs)
        {
            float* a = &lhs.shr0;
            float* b = &rhs.shr0;
            for (int i = 0; i < k_Count; ++i)
            {
                if (a[i] != b[i])
                    return false;
            }
            return true;
        }

        public static bool operator !=(SphericalHarmonicsL2 lhs, SphericalHarmonicsL2 rhs)
        {
            return !(lhs == rhs);
        }

        public static unsafe SphericalHarmonicsL2 operator *(SphericalHarmonicsL2 lhs, float rhs)
        {
            float* a = &lhs.shr0;
            for (int i = 0; i < k_Count; ++i)
                a[i] *= rhs;
            return lhs;
        }

        public static SphericalHarmonicsL2 operator *(float lhs, SphericalHarmonicsL2 rhs)
        {
            return rhs * lhs;
        }

        public static unsafe SphericalHarmonicsL2 operator +(SphericalHarmonicsL2 lhs, SphericalHarmonicsL2 rhs)
        {
            float* a = &lhs.shr0;
            float* b = &rhs.shr0;
            for (int i = 0; i < k_Count; ++i)
                a[i] += b[i];
            return lhs;
        }
    }
}
