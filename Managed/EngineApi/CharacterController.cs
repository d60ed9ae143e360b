using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // The upright capsule that root motion and the engine move; scripts meet it in the hits it
    // reports.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class CharacterController : Collider
    {
    }
}
