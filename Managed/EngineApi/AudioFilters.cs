using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // The built-in filter components. Each filters what the audio source or listener on its game
    // object plays; their settings are serialized and edited with the scene.

    [StructLayout(LayoutKind.Sequential)]
    public sealed class AudioLowPassFilter : Behaviour
    {
        private AudioLowPassFilter()
        {
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class AudioHighPassFilter : Behaviour
    {
        private AudioHighPassFilter()
        {
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class AudioEchoFilter : Behaviour
    {
        private AudioEchoFilter()
        {
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class AudioDistortionFilter : Behaviour
    {
        private AudioDistortionFilter()
        {
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class AudioChorusFilter : Behaviour
    {
        private AudioChorusFilter()
        {
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class AudioReverbFilter : Behaviour
    {
        private AudioReverbFilter()
        {
        }
    }
}
