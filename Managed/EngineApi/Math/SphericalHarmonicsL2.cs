using System.Runtime.CompilerServices;

namespace ZolvaEngine.Rendering
{
    // Third-order spherical harmonics: nine coefficients per colour channel, red first.
    public struct SphericalHarmonicsL2
    {
#pragma warning disable 169
        float shr0, shr1, shr2, shr3, shr4, shr5, shr6, shr7, shr8;
        float shg0, shg1, shg2, shg3, shg4, shg5, shg6, shg7, shg8;
        float shb0, shb1, shb2, shb3, shb4, shb5, shb6, shb7, shb8;
#pragma warning restore 169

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

        public void AddDirectionalLight(Vector3 direction, Color color)
        {
            INTERNAL_CALL_AddDirectionalLightInternal(ref direction, ref color, ref this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_AddDirectionalLightInternal(ref Vector3 direction, ref Color color, ref SphericalHarmonicsL2 sh);
    }
}
