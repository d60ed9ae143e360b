using System;
using System.Text;

namespace ScriptingTests
{
    // Static methods the load-time manager calls by name; each records its name.
    public static class LoadTimeMethods
    {
        static StringBuilder log = new StringBuilder();

        internal static void Record(string name) { log.Append(name).Append(';'); }

        static void First() { Record("First"); }
        static void Second() { Record("Second"); }
        static void Third() { Record("Third"); }

        static void Throws()
        {
            Record("Throws");
            throw new InvalidOperationException("load-time failure");
        }

        static void NeedsArgument(int value) { Record("NeedsArgument"); }

        public static string Drain()
        {
            string text = log.ToString();
            log.Length = 0;
            return text;
        }
    }

    public class LoadTimeBase
    {
        static void Inherited() { LoadTimeMethods.Record("Inherited"); }
    }

    public class LoadTimeDerived : LoadTimeBase
    {
        public void Instance() { LoadTimeMethods.Record("Instance"); }
    }
}
