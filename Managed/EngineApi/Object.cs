using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // How the engine treats an object in hierarchy views, saving and unloading.
    [Flags]
    public enum HideFlags
    {
        None = 0,
        HideInHierarchy = 1,
        HideInInspector = 2,
        DontSaveInEditor = 4,
        NotEditable = 8,
        DontSaveInBuild = 16,
        DontUnloadUnusedAsset = 32,
        DontSave = 52,
        HideAndDontSave = 61
    }

    // Base of every managed wrapper of an engine object. The engine reads and writes the two fields by
    // offset (instance ID at byte 16, native pointer at byte 24): keep them first, in this order.
    // The engine clears both when it destroys the object, so a wrapper of a destroyed object compares
    // equal to null while the wrapper itself lives on.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
#pragma warning disable 649
        private int m_InstanceID;
        private IntPtr m_CachedPtr;
#pragma warning restore 649

        const string k_InstantiateNullMessage = "The Object you want to instantiate is null.";

        public Object()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object Internal_CloneSingle(Object data);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(Object obj, float t);

        public static void Destroy(Object obj)
        {
            Destroy(obj, 0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediate(Object obj, bool allowDestroyingAssets);

        public static void DestroyImmediate(Object obj)
        {
            DestroyImmediate(obj, false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfType(Type type);

        public static Object FindObjectOfType(Type type)
        {
            Object[] objects = FindObjectsOfType(type);
            return objects.Length > 0 ? objects[0] : null;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern HideFlags hideFlags
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public override extern string ToString();

        public override bool Equals(object other)
        {
            return CompareObjects(this, other as Object);
        }

        public override int GetHashCode()
        {
            return m_InstanceID;
        }

        public int GetInstanceID()
        {
            return m_InstanceID;
        }

        internal IntPtr GetNativePointer()
        {
            return m_CachedPtr;
        }

        static bool HasNativeObject(Object obj)
        {
            return obj.m_CachedPtr != IntPtr.Zero;
        }

        // Two wrappers are the same object when their instance IDs match; a wrapper whose engine object
        // is gone equals null (and every other such wrapper, their IDs both being 0).
        static bool CompareObjects(Object lhs, Object rhs)
        {
            bool lhsNull = ((object)lhs) == null;
            bool rhsNull = ((object)rhs) == null;
            if (lhsNull && rhsNull)
                return true;
            if (lhsNull)
                return !HasNativeObject(rhs);
            if (rhsNull)
                return !HasNativeObject(lhs);
            return lhs.m_InstanceID == rhs.m_InstanceID;
        }

        public static implicit operator bool(Object exists)
        {
            return ((object)exists) != null && HasNativeObject(exists);
        }

        public static bool operator==(Object x, Object y)
        {
            return CompareObjects(x, y);
        }

        public static bool operator!=(Object x, Object y)
        {
            return !CompareObjects(x, y);
        }

        static void ThrowIfNullArgument(object arg, string message)
        {
            if (arg == null)
                throw new ArgumentException(message);
        }

        // Only a null reference is refused here; a destroyed original fails in the engine call.
        public static T Instantiate<T>(T original) where T : Object
        {
            ThrowIfNullArgument(original, k_InstantiateNullMessage);
            return (T)Internal_CloneSingle(original);
        }
    }
}
