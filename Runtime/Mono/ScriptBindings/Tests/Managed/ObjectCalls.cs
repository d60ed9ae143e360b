using System;
using System.Runtime.CompilerServices;
using ZolvaEngine;
using Object = ZolvaEngine.Object;

namespace BindingsTests
{
    // Drives the object wrapper and its internal calls for the engine-side tests.
    public static class ObjectCalls
    {
        public static string GetName(Object target)
        {
            return target.name;
        }

        public static void SetName(Object target, string name)
        {
            target.name = name;
        }

        public static string Describe(Object target)
        {
            return target.ToString();
        }

        public static void SetHideFlags(Object target, int flags)
        {
            target.hideFlags = (HideFlags)flags;
        }

        public static Object Instantiate(Object original)
        {
            return Object.Instantiate(original);
        }

        public static void DestroyNow(Object target, bool allowAssets)
        {
            Object.DestroyImmediate(target, allowAssets);
        }

        public static bool IsNull(Object target)
        {
            return target == null;
        }

        public static bool IsTrue(Object target)
        {
            return target ? true : false;
        }

        public static bool AreEqual(Object lhs, Object rhs)
        {
            return lhs == rhs;
        }

        public static bool AreNotEqual(Object lhs, Object rhs)
        {
            return lhs != rhs;
        }

        public static bool IsReferenceNull(Object target)
        {
            return (object)target == null;
        }

        public static bool EqualsText(Object target)
        {
            return target.Equals("text");
        }

        public static int HashCode(Object target)
        {
            return target.GetHashCode();
        }

        public static int InstanceID(Object target)
        {
            return target.GetInstanceID();
        }
    }

    public static class DebugCalls
    {
        public static void Log(object message)
        {
            Debug.Log(message);
        }

        public static void LogWarning(object message)
        {
            Debug.LogWarning(message);
        }

        public static void LogError(object message)
        {
            Debug.LogError(message);
        }

        public static void LogErrorWithContext(object message, Object context)
        {
            Debug.LogError(message, context);
        }

        public static void LogWarningWithContext(object message, Object context)
        {
            Debug.LogWarning(message, context);
        }

        public static void LogException(Object context)
        {
            try
            {
                throw new InvalidOperationException("scripted failure");
            }
            catch (Exception exception)
            {
                Debug.LogException(exception, context);
            }
        }
    }

    // An internal call the engine never registers: the start-up check must report it.
    public static class Unbound
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NeverRegistered(int value);
    }
}
