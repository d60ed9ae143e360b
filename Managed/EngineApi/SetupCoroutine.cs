using System;
using System.Reflection;

namespace ZolvaEngine
{
    // Calls the engine could not make with a native argument: reflection converts the argument.
    internal static class SetupCoroutine
    {
        const BindingFlags kMethodFlags = BindingFlags.InvokeMethod | BindingFlags.Public | BindingFlags.NonPublic;

        public static object InvokeMember(object behaviour, string name, object variable)
        {
            return behaviour.GetType().InvokeMember(name, kMethodFlags | BindingFlags.Instance, null, behaviour, Arguments(variable), null, null, null);
        }

        public static object InvokeStatic(Type klass, string name, object variable)
        {
            return klass.InvokeMember(name, kMethodFlags | BindingFlags.Static, null, null, Arguments(variable), null, null, null);
        }

        static object[] Arguments(object variable)
        {
            return variable != null ? new object[] { variable } : null;
        }
    }
}
