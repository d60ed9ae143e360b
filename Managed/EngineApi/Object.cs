using System;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // Base of every managed wrapper of an engine object. The engine reads and writes the two fields by
    // offset (instance ID at byte 16, native pointer at byte 24): keep them first, in this order.
    // The engine clears the native pointer when it destroys the object, so a wrapper of a destroyed
    // object compares equal to null.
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

        public override int GetHashCode()
        {
            return m_InstanceID;
        }

        public override bool Equals(object other)
        {
            Object otherObject = other as Object;
            if (((object)otherObject) == null && other != null)
                return false;
            return CompareBaseObjects(this, otherObject);
        }

        public static implicit operator bool(Object exists)
        {
            return !CompareBaseObjects(exists, null);
        }

        public static bool operator==(Object x, Object y)
        {
            return CompareBaseObjects(x, y);
        }

        public static bool operator!=(Object x, Object y)
        {
            return !CompareBaseObjects(x, y);
        }

        static bool CompareBaseObjects(Object lhs, Object rhs)
        {
            bool lhsNull = ((object)lhs) == null || lhs.m_CachedPtr == IntPtr.Zero;
            bool rhsNull = ((object)rhs) == null || rhs.m_CachedPtr == IntPtr.Zero;
            if (lhsNull || rhsNull)
                return lhsNull && rhsNull;
            return ReferenceEquals(lhs, rhs);
        }
    }
}
