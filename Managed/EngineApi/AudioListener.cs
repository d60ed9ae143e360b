using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // The ears of the scene: the most recently enabled listener is the one sources are heard by;
    // the filter components on its game object act on everything routed through listener effects.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AudioListener : Behaviour
    {
        private AudioListener()
        {
        }
    }
}
