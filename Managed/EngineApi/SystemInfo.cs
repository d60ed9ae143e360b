using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // Facts about the device the player runs on.
    public static class SystemInfo
    {
        // The device's vendor identifier, the same for the whole run.
        public static extern string deviceUniqueIdentifier
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
