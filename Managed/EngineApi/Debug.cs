using System;
using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // The engine log as scripts write to it. Levels: 0 a message, 1 a warning, 2 an error.
    public static class Debug
    {
        const string k_NullMessage = "Null";

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Log(int level, string message, Object context);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_LogException(Exception exception, Object context);

        public static void Log(object message)
        {
            Internal_Log(0, message != null ? message.ToString() : k_NullMessage, null);
        }

        public static void LogError(object message)
        {
            Internal_Log(2, message != null ? message.ToString() : k_NullMessage, null);
        }

        public static void LogError(object message, Object context)
        {
            Internal_Log(2, message.ToString(), context);
        }

        public static void LogWarning(object message)
        {
            Internal_Log(1, message.ToString(), null);
        }

        public static void LogWarning(object message, Object context)
        {
            Internal_Log(1, message.ToString(), context);
        }

        public static extern bool isDebugBuild
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static void LogException(Exception exception)
        {
            Internal_LogException(exception, null);
        }

        public static void LogException(Exception exception, Object context)
        {
            Internal_LogException(exception, context);
        }
    }
}
