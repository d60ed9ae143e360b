using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // The engine's log types, in its order.
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4
    }

    public enum RuntimePlatform
    {
        IPhonePlayer = 8
    }

    public enum NetworkReachability
    {
        NotReachable = 0,
        ReachableViaCarrierDataNetwork = 1,
        ReachableViaLocalAreaNetwork = 2
    }

    // The application's state, paths and frame-rate target.
    public sealed class Application
    {
        public delegate void LogCallback(string condition, string stackTrace, LogType type);

        // Nothing in the API assigns the handlers yet; the engine's entry point already reads them.
#pragma warning disable 649
        static volatile LogCallback s_LogCallbackHandler;
        static volatile LogCallback s_LogCallbackHandlerThreaded;
#pragma warning restore 649

        public static AsyncOperation LoadLevelAsync(string levelName)
        {
            return LoadLevelAsync(levelName, -1, false, false);
        }

        // Null when the level is not in the build. An additive load adds the level's objects to
        // the loaded ones; with index -1 the level is found by its name.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AsyncOperation LoadLevelAsync(string levelName, int index, bool additive, bool mustCompleteNextFrame);

        // Ends the run as a failure once this frame is over, for a game that cannot go on: the
        // player reports the message (a window's error box, the log without one), names the files
        // it could not load and exits with status 1. Only the first call's message is reported.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void QuitWithError(string message);

        public static extern bool isPlaying
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isEditor
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern RuntimePlatform platform
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string persistentDataPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string zolvaVersion
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string cloudProjectId
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int targetFrameRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern NetworkReachability internetReachability
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The engine hands log messages to scripts here, from any thread; the main-thread handler
        // runs only for messages logged on the main thread.
        static void CallLogCallback(string logString, string stackTrace, LogType type, bool invokedOnMainThread)
        {
            LogCallback handler = s_LogCallbackHandler;
            if (invokedOnMainThread && handler != null)
                handler(logString, stackTrace, type);
            LogCallback threaded = s_LogCallbackHandlerThreaded;
            if (threaded != null)
                threaded(logString, stackTrace, type);
        }
    }
}
