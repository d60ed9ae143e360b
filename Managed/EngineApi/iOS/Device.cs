using System.Runtime.CompilerServices;

namespace ZolvaEngine.iOS
{
    // Device models by generation code; codes the list does not name pass through as numbers.
    public enum DeviceGeneration
    {
        Unknown = 0
    }

    public sealed class Device
    {
        public static extern DeviceGeneration generation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
