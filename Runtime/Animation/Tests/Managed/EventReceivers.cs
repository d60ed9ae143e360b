using System;
using System.Collections;
using System.Globalization;
using System.Text;
using ZolvaEngine;

namespace AnimationTests
{
    public enum Mood
    {
        Calm = 0,
        Cheerful = 7
    }

    // Notes every animation event it receives with what a script sees of it, for the engine-side
    // tests. Engine objects appear as their instance IDs (0 for null).
    public class EventReceiver : MonoBehaviour
    {
        protected static StringBuilder log = new StringBuilder();

        // A field legacy curves animate.
        public float level;

        public static string Drain()
        {
            string text = log.ToString();
            log.Length = 0;
            return text;
        }

        protected void Note(string text)
        {
            log.Append(GetType().Name).Append(':').Append(text).Append(';');
        }

        static string Id(ZolvaEngine.Object target)
        {
            return target != null ? target.GetInstanceID().ToString(CultureInfo.InvariantCulture) : "null";
        }

        public void NoArguments() { Note("none"); }
        public void NoteLevel() { Note("level=" + level.ToString("0.###", CultureInfo.InvariantCulture)); }
        public void TakesFloat(float value) { Note("float=" + value.ToString("0.###", CultureInfo.InvariantCulture)); }
        public void TakesInt(int value) { Note("int=" + value); }
        public void TakesString(string value) { Note("string=" + value); }
        public void TakesEnum(Mood value) { Note("enum=" + (int)value); }
        public void TakesObject(ZolvaEngine.Object value) { Note("object=" + Id(value)); }
        public void TakesVector(Vector3 value) { Note("vector"); }
        public void TakesTwo(int a, int b) { Note("two"); }
        public void Throws() { Note("throws"); throw new InvalidOperationException("event handler failed"); }
        public void DestroysItself() { DestroyImmediate(this); Note("destroy returned"); }

        public void TakesEvent(AnimationEvent value)
        {
            Note("event time=" + value.time.ToString("0.###", CultureInfo.InvariantCulture) + " function=" + value.functionName +
                 " string=" + value.stringParameter + " float=" + value.floatParameter.ToString("0.###", CultureInfo.InvariantCulture) +
                 " int=" + value.intParameter + " object=" + Id(value.objectReferenceParameter) + " options=" + (int)value.messageOptions +
                 " legacy=" + value.isFiredByLegacy + " animator=" + value.isFiredByAnimator +
                 " state=" + (value.isFiredByLegacy ? (value.animationState != null ? "set" : "null") : "-") +
                 " stateLength=" + (value.isFiredByAnimator ? value.animatorStateInfo.length.ToString("0.##", CultureInfo.InvariantCulture) : "-"));
        }

        public IEnumerator Routine()
        {
            Note("routine started");
            yield return null;
            Note("routine resumed");
        }
    }

    // A second behaviour with the same methods, to show the order of the calls.
    public class OtherReceiver : EventReceiver
    {
    }
}
