using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A camera the device offers; the engine fills the record when it lists the cameras.
    [StructLayout(LayoutKind.Sequential)]
    public struct WebCamDevice
    {
        const int k_FrontFacing = 1;

#pragma warning disable 169, 649
        internal string m_Name;
        internal int m_Flags;
#pragma warning restore 169, 649

        public string name
        {
            get { return m_Name; }
        }

        public bool isFrontFacing
        {
            get { return (m_Flags & k_FrontFacing) != 0; }
        }
    }
}
