using System;
using System.Diagnostics;
using System.Text;

namespace ZolvaEngine
{
    // Texts of managed stack traces and exceptions for the engine's log. The engine calls these
    // methods by name.
    public static class StackTraceUtility
    {
        static string projectFolder = "";

        internal static void SetProjectFolder(string folder)
        {
            projectFolder = folder ?? "";
        }

        // The caller's stack, one frame per line.
        public static string ExtractStackTrace()
        {
            return FormatStackTrace(new StackTrace(1, true));
        }

        // One frame per line without the runtime's "at " prefix, blank lines and (when stripping) the
        // frames of this class; the project folder is cut from file paths.
        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return string.Empty;
            StringBuilder result = new StringBuilder(oldString.Length);
            foreach (string rawLine in oldString.Split('\n'))
            {
                string line = rawLine.Trim();
                if (line.Length == 0)
                    continue;
                if (line.StartsWith("at "))
                    line = line.Substring(3);
                if (stripEngineInternalInformation && line.StartsWith("ZolvaEngine.StackTraceUtility"))
                    continue;
                if (projectFolder.Length > 0)
                    line = line.Replace(projectFolder, "");
                result.Append(line).Append('\n');
            }
            return result.ToString();
        }

        // The exception's type and message, and its stack trace followed by those of its inner
        // exceptions.
        internal static void ExtractStringFromExceptionInternal(object exceptiono, out string message, out string stackTrace)
        {
            if (exceptiono == null)
                throw new ArgumentException("ExtractStringFromException called with null exception");
            Exception exception = exceptiono as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromException called with an exception that was not of type Exception");

            message = Describe(exception);
            StringBuilder trace = new StringBuilder();
            for (Exception current = exception; current != null; current = current.InnerException)
            {
                if (current != exception)
                    trace.Append("Rethrow as ").Append(Describe(current)).Append('\n');
                if (current.StackTrace != null)
                    trace.Append(current.StackTrace).Append('\n');
            }
            stackTrace = trace.ToString();
        }

        static string Describe(Exception exception)
        {
            string name = exception.GetType().Name;
            return string.IsNullOrEmpty(exception.Message) ? name : name + ": " + exception.Message;
        }

        static string FormatStackTrace(StackTrace trace)
        {
            StringBuilder result = new StringBuilder();
            for (int i = 0; i < trace.FrameCount; ++i)
            {
                System.Reflection.MethodBase method = trace.GetFrame(i).GetMethod();
                if (method == null)
                    continue;
                Type type = method.DeclaringType;
                if (type != null)
                    result.Append(type.FullName).Append(':');
                result.Append(method.Name).Append("()\n");
            }
            return result.ToString();
        }
    }
}
