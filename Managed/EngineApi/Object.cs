using System;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // Base of every managed wrapper of an engine object. The engine reads and writes the two fields by
    // offset (instance ID at byte 16, native pointer at byte 24): keep them first, in this order.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
#pragma warning disable 649
        private int m_InstanceID;
        private IntPtr m_CachedPtr;
#pragma warning restore 649

        public int GetInstanceID()
        {
            return m_InstanceID;
        }
    }
}
