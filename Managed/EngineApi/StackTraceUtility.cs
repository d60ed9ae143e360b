using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;
using System.Text.RegularExpressions;

namespace ZolvaEngine
{
    // Texts of managed stack traces and exceptions for the engine's log. The engine calls these
    // methods by name.
    public static class StackTraceUtility
    {
        const string k_RethrowPrefix = "Rethrow as ";
        const string k_LocationPrefix = " (at ";
        const string k_LocationMarker = " in ";
        // Where a frame has no source file the runtime names the module instead: " in <id>:0".
        static readonly Regex k_FilePlaceholder = new Regex(@" in <[^>]*>:\d+");
        const string k_SkippedLinePrefix = "at (wrapper managed-to-native)";
        const string k_StopLinePrefix = "at (wrapper delegate-invoke)";
        const string k_OffsetMarker = " [0x";

        static string s_ProjectFolder = "";

        // Frames of the runtime's and the engine's own code, dropped from the top of a trace.
        static readonly string[] k_EngineFramePrefixes =
        {
            "ZolvaEngine.Debug:",
            "ZolvaEngine.StackTraceUtility:",
            "ZolvaEngine.Application:CallLogCallback",
            "System.Environment:",
            "System.Diagnostics.StackTrace:",
            "ZolvaEngine.SetupCoroutine:"
        };

        // Lines of the internal-call wrappers themselves, never worth showing.
        static readonly string[] k_DroppedLineMarkers =
        {
            "StackTraceUtility:ExtractStackTrace",
            "ZolvaEngine.Debug:Internal_Log",
            "ZolvaEngine.Debug:Internal_LogException"
        };

        internal static void SetProjectFolder(string folder)
        {
            s_ProjectFolder = folder ?? "";
        }

        // The caller's stack, one frame per line.
        public static string ExtractStackTrace()
        {
            return FormatStackTrace(new StackTrace(1, true));
        }

        // The message and stack trace of an exception and of its inner exceptions: the message
        // describes the innermost, the trace lists the innermost frames first, each outer exception
        // announced by a rethrow line, then the frames of the code asking.
        internal static void ExtractStringFromExceptionInternal(object exceptiono, out string message, out string stackTrace)
        {
            if (exceptiono == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
            Exception exception = exceptiono as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");

            StringBuilder result = new StringBuilder(exception.StackTrace == null ? 512 : exception.StackTrace.Length * 2);
            message = "";
            string trace = "";
            while (exception != null)
            {
                string frames = exception.StackTrace ?? "";
                trace = trace.Length == 0 ? frames : frames + "\n" + trace;
                string description = exception.GetType().Name;
                string text = exception.Message ?? "";
                if (text.Trim().Length != 0)
                    description = description + ": " + text;
                message = description;
                if (exception.InnerException != null)
                    trace = k_RethrowPrefix + description + "\n" + trace;
                exception = exception.InnerException;
            }
            result.Append(trace).Append('\n');
            result.Append(FormatStackTrace(new StackTrace(1, true)));
            stackTrace = result.ToString();
        }

        public static string ExtractStringFromException(object exception)
        {
            string message, stackTrace;
            ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
            return message + "\n" + stackTrace;
        }

        internal static bool IsEngineFrameLine(string line)
        {
            foreach (string prefix in k_EngineFramePrefixes)
            {
                if (line.StartsWith(prefix, StringComparison.Ordinal))
                    return true;
            }
            return false;
        }

        // The runtime's trace text in the engine's form: one frame per line without the runtime's
        // "at " and offsets, locations as "(at file:line)", engine frames dropped when stripping.
        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return string.Empty;
            string[] lines = oldString.Split('\n');
            StringBuilder result = new StringBuilder(oldString.Length);
            for (int i = 0; i < lines.Length; ++i)
                lines[i] = lines[i].Trim();
            for (int i = 0; i < lines.Length; ++i)
            {
                string line = lines[i];
                if (line.Length == 0 || line.StartsWith(k_SkippedLinePrefix, StringComparison.Ordinal))
                    continue;
                if (stripEngineInternalInformation)
                {
                    if (line.StartsWith(k_StopLinePrefix, StringComparison.Ordinal))
                        break;
                    if (i < lines.Length - 1 && IsEngineFrameLine(line))
                    {
                        if (IsEngineFrameLine(lines[i + 1]))
                            continue;
                        int location = line.IndexOf(k_LocationPrefix, StringComparison.Ordinal);
                        if (location != -1)
                            line = line.Substring(0, location);
                    }
                }
                if (ContainsDroppedMarker(line))
                    continue;
                if (line.StartsWith("at ", StringComparison.Ordinal))
                    line = line.Substring(3);
                int offset = line.IndexOf(k_OffsetMarker, StringComparison.Ordinal);
                if (offset != -1)
                {
                    int end = line.IndexOf("]", offset, StringComparison.Ordinal);
                    if (end != -1)
                        line = line.Remove(offset, end - offset + 1);
                }
                line = k_FilePlaceholder.Replace(line, "");
                if (s_ProjectFolder.Length > 0)
                    line = line.Replace(s_ProjectFolder, "");
                line = line.Replace("\\", "/");
                int marker = line.LastIndexOf(k_LocationMarker, StringComparison.Ordinal);
                if (marker != -1)
                {
                    line = line.Remove(marker, k_LocationMarker.Length);
                    line = line.Insert(marker, k_LocationPrefix);
                    line = line + ")";
                }
                result.Append(line).Append('\n');
            }
            return result.ToString();
        }

        static bool ContainsDroppedMarker(string line)
        {
            foreach (string marker in k_DroppedLineMarkers)
            {
                if (line.IndexOf(marker, StringComparison.Ordinal) != -1)
                    return true;
            }
            return false;
        }

        internal static string FormatStackTrace(StackTrace stackTrace)
        {
            StringBuilder result = new StringBuilder(255);
            for (int i = 0; i < stackTrace.FrameCount; ++i)
            {
                StackFrame frame = stackTrace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type classType = method.DeclaringType;
                if (classType == null)
                    continue;
                string nameSpace = classType.Namespace;
                if (!string.IsNullOrEmpty(nameSpace))
                    result.Append(nameSpace).Append('.');
                result.Append(classType.Name).Append(':').Append(method.Name).Append('(');
                ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; ++p)
                {
                    if (p > 0)
                        result.Append(", ");
                    result.Append(parameters[p].ParameterType.Name);
                }
                result.Append(')');
                string fileName = frame.GetFileName();
                // Log calls point at the script that logged, not at the logging class.
                if (fileName != null && !(classType.Name == "Debug" && classType.Namespace == "ZolvaEngine"))
                {
                    result.Append(k_LocationPrefix);
                    if (s_ProjectFolder.Length > 0 && fileName.StartsWith(s_ProjectFolder, StringComparison.Ordinal))
                        fileName = fileName.Substring(s_ProjectFolder.Length);
                    result.Append(fileName).Append(':').Append(frame.GetFileLineNumber()).Append(')');
                }
                result.Append('\n');
            }
            return result.ToString();
        }
    }
}
