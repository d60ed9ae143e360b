using System;
using System.Text;
using ZolvaEngine;

namespace ScriptingTests
{
    // Records its life-cycle calls for the engine-side tests.
    public class LifeCycleScript : MonoBehaviour
    {
        static StringBuilder log = new StringBuilder();
        public static bool throwInAwake;

        void Awake()
        {
            log.Append("Awake;");
            if (throwInAwake)
                throw new InvalidOperationException("awake failed");
        }

        void OnEnable()
        {
            log.Append("OnEnable;");
        }

        void Start()
        {
            log.Append("Start;");
        }

        void Update()
        {
            log.Append("Update;");
        }

        void OnDisable()
        {
            log.Append("OnDisable;");
        }

        void OnDestroy()
        {
            log.Append("OnDestroy;");
        }

        void OnApplicationPause(bool paused)
        {
            log.Append(paused ? "Pause;" : "Resume;");
        }

        void Greet(object who)
        {
            log.Append("Greet " + who + ";");
        }

        public static void SetThrowInAwake(bool value)
        {
            throwInAwake = value;
        }

        public static string Drain()
        {
            string text = log.ToString();
            log.Length = 0;
            return text;
        }
    }

    public static class WrapperProbe
    {
        public static bool IsNull(ZolvaEngine.Object wrapper)
        {
            return wrapper == null;
        }
    }
}
