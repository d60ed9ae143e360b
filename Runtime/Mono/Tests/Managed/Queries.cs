using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Text;
using ZolvaEngine;

namespace ScriptingTests
{
    public interface IQueryMarker
    {
    }

    public class MarkedScript : MonoBehaviour, IQueryMarker
    {
    }

    public class UnmarkedScript : MonoBehaviour
    {
    }

    [RequireComponent(typeof(MarkedScript))]
    public class NeedsMarkedScript : MonoBehaviour
    {
    }

    [DisallowMultipleComponent]
    public class SingleScript : MonoBehaviour
    {
    }

    // A script component whose field holds an engine object.
    public class HoldingScript : MonoBehaviour
    {
        public ZolvaEngine.Object held;

        public static void Hold(HoldingScript script, ZolvaEngine.Object value) { script.held = value; }
    }

    // A scriptable object that records the calls it gets.
    public class RecordingAsset : ScriptableObject
    {
        static StringBuilder log = new StringBuilder();

        void Awake() { log.Append("Awake;"); }
        void OnEnable() { log.Append("OnEnable;"); }
        void OnDisable() { log.Append("OnDisable;"); }
        void OnDestroy() { log.Append("OnDestroy;"); }

        public static string Drain()
        {
            string text = log.ToString();
            log.Length = 0;
            return text;
        }
    }

    public static class Queries
    {
        public static object kept;

        public static void Keep(object value) { kept = value; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern object SearchWithoutType();

        public static string CatchSearchWithoutType()
        {
            try
            {
                SearchWithoutType();
                return "no exception";
            }
            catch (ArgumentException e)
            {
                return e.Message;
            }
        }

        // The three managed ways of making a scriptable object; the last one warns.
        public static RecordingAsset[] CreateAssets()
        {
            return new RecordingAsset[] {
                (RecordingAsset)ScriptableObject.CreateInstance("RecordingAsset"),
                ScriptableObject.CreateInstance<RecordingAsset>(),
                new RecordingAsset(),
            };
        }

        public static List<Component> MakeList(int capacity)
        {
            return new List<Component>(capacity);
        }
    }
}
