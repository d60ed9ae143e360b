using System;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A resource load by path and type; its asset is looked up when asked for.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class ResourceRequest : AsyncOperation
    {
#pragma warning disable 649
        internal string m_Path;
        internal Type m_Type;
#pragma warning restore 649

        public Object asset
        {
            get { return Resources.Load(m_Path, m_Type); }
        }
    }
}
