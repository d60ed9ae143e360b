using System;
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

        // Bit n for every name of layer n, layer 0 included; a name that names no layer adds nothing.
        public static int GetMask(params string[] layerNames)
        {
            if (layerNames == null)
                throw new NullReferenceException("The layer names must not be null.");
            int mask = 0;
            foreach (string name in layerNames)
            {
                int layer = NameToLayer(name);
                if (layer >= 0)
                    mask |= 1 << layer;
            }
            return mask;
        }
    }
}
