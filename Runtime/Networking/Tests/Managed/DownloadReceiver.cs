using System;
using System.Threading;

namespace CloudTests
{
    // Records every download delivered to it, with the managed thread it arrived on.
    public class DownloadReceiver
    {
        static string s_Log = "";
        static int s_Calls;

        public static int CurrentThreadId()
        {
            return Thread.CurrentThread.ManagedThreadId;
        }

        public static int Calls()
        {
            return s_Calls;
        }

        // "file|etag|saved|status|thread" per call, one per line.
        public static string Log()
        {
            return s_Log;
        }

        public static void Clear()
        {
            s_Log = "";
            s_Calls = 0;
        }

        public void OnDownloaded(string fileName, string etag, bool saved, int status)
        {
            s_Calls++;
            s_Log += fileName + "|" + etag + "|" + (saved ? "saved" : "kept") + "|" + status + "|" + CurrentThreadId() + "\n";
        }

        public void OnDownloadedThrowing(string fileName, string etag, bool saved, int status)
        {
            s_Calls++;
            s_Log += fileName + "|threw\n";
            throw new InvalidOperationException("receiver failed");
        }
    }
}
