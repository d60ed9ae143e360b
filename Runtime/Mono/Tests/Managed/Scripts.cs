using System;
using System.Collections;
using ZolvaEngine;

namespace ScriptingTests
{
    public class PlainScript : MonoBehaviour
    {
        public static int updates;

        void Update()
        {
            ++updates;
        }

        void Awake()
        {
        }
    }

    public class DerivedScript : PlainScript
    {
        void LateUpdate()
        {
        }
    }

    public class OverridingScript : PlainScript
    {
        void Update()
        {
        }
    }

    public class CoroutineStartScript : MonoBehaviour
    {
        IEnumerator Start()
        {
            yield return null;
        }
    }

    public class BadMessagesScript : MonoBehaviour
    {
        IEnumerator Update()
        {
            yield return null;
        }

        void LateUpdate(int value)
        {
        }

        void OnAudioFilterRead(float[] data)
        {
        }

        void OnParticleCollision(int value)
        {
        }

        void OnApplicationPause(bool paused, int extra)
        {
        }

        void OnApplicationQuit(int value)
        {
        }
    }

    public class WrongTypesScript : MonoBehaviour
    {
        void OnAudioFilterRead(int[] data, int channels)
        {
        }

        void OnApplicationPause(int paused)
        {
        }
    }

    public class GoodFilterScript : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
        }

        void OnApplicationPause(bool paused)
        {
        }

        void OnLevelWasLoaded(object level)
        {
        }
    }

    public class AssetScript : ScriptableObject
    {
    }

    public abstract class AbstractScript : MonoBehaviour
    {
    }

    public class GenericScript<T> : MonoBehaviour
    {
    }

    public class NotAScript
    {
    }

    public static class Throwers
    {
        public static void Throw()
        {
            throw new InvalidOperationException("thrown on purpose");
        }

        public static int Add(int a, int b)
        {
            return a + b;
        }

        public static bool IsPositive(float value)
        {
            return value > 0;
        }

        public static string Concat(string a, bool flag)
        {
            return a + (flag ? "+" : "-");
        }

        public static string TypeNameOf(object value)
        {
            return value == null ? "null" : value.GetType().FullName;
        }

        public static void ThrowWith(object value)
        {
            throw new InvalidOperationException("thrown with " + TypeNameOf(value));
        }
    }
}

namespace ScriptingTests
{
    public static class LogProbe
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern void Log(string message, int mode);

        public static void LogFromScript(string message, int mode)
        {
            Log(message, mode);
        }
    }
}

namespace ZolvaEngine
{
    // Named like a registered engine class without wrapping it.
    public class NamedObject
    {
    }
}

namespace ZolvaEngine.Audio
{
    // The wrapper of a test engine class, found in the second namespace the class table searches.
    public class TestNamedAsset : ZolvaEngine.Object
    {
    }
}
