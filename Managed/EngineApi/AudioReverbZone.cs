using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A spherical region of reverb around its transform.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AudioReverbZone : Behaviour
    {
        private AudioReverbZone()
        {
        }
    }
}
