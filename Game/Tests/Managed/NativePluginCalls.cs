using System.Runtime.InteropServices;
using ZolvaEngine;

namespace GameTests
{
    // Receives the device language the way the game's "Script" object does.
    public class LanguageReceiver : MonoBehaviour
    {
        public static string Received;

        void language(string code)
        {
            Received = code;
        }
    }

    // Calls the game's native functions as the game's scripts bind them: by name, in the process.
    public static class NativePluginCalls
    {
        [DllImport("__Internal")]
        static extern void MorvikRequestLanguage();

        public static void CreateReceiver()
        {
            LanguageReceiver.Received = null;
            new GameObject("Script").AddComponent<LanguageReceiver>();
        }

        public static void DestroyReceiver()
        {
            Object.DestroyImmediate(GameObject.Find("Script"));
        }

        public static void RequestLanguage()
        {
            MorvikRequestLanguage();
        }

        public static string Received()
        {
            return LanguageReceiver.Received;
        }
    }
}
