using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // A set of the 32 layers, one bit each.
    public struct LayerMask
    {
        int m_Mask;

        public int value
        {
            get { return m_Mask; }
            set { m_Mask = value; }
        }

        public static implicit operator int(LayerMask mask)
        {
            return mask.m_Mask;
        }

        public static implicit operator LayerMask(int intVal)
        {
            LayerMask mask;
            mask.m_Mask = intVal;
            return mask;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string LayerToName(int layer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NameToLayer(string layerName);
    }
}
