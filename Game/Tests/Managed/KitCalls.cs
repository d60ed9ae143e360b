using System.Collections.Generic;
using System.Globalization;
using ChainTweenKit;
using GestureKit;
using HashTweenKit;
using ZolvaEngine;

namespace GameTests
{
    // Counts the completion calls a tween makes on its object.
    public class CompletionRecorder : MonoBehaviour
    {
        public static List<string> Calls = new List<string>();

        void Done()
        {
            Calls.Add("Done");
        }

        void DoneWith(string argument)
        {
            Calls.Add("DoneWith " + argument);
        }
    }

    // The tween and gesture kits on small objects, driven for the native tests.
    public static class KitCalls
    {
        static readonly List<GameObject> s_Made = new List<GameObject>();

        static GameObject Make(string name, GameObject parent)
        {
            GameObject made = new GameObject(name);
            if (parent != null)
                made.transform.parent = parent.transform;
            s_Made.Add(made);
            return made;
        }

        static string Text(float value)
        {
            return value.ToString("0.###", CultureInfo.InvariantCulture);
        }

        static string Text(Vector3 value)
        {
            return Text(value.x) + "," + Text(value.y) + "," + Text(value.z);
        }

        public static void DestroyAll()
        {
            foreach (GameObject made in s_Made)
            {
                if (made != null)
                    Object.DestroyImmediate(made);
            }
            s_Made.Clear();
            CompletionRecorder.Calls.Clear();
        }

        public static float ChainEase(int ease, float t)
        {
            return ChainTween.Evaluate((Ease)ease, t);
        }

        public static float HashEase(int ease, float t)
        {
            return Easing.Evaluate((EaseType)ease, t);
        }

        // A local move by ease 10 from the origin to (10, 0, 0) over a second.
        public static void StartChainMove()
        {
            Make("Chained", null).transform.TweenLocalMove(new Vector3(10, 0, 0), 1f).SetEase((Ease)10);
        }

        public static string Position(string name)
        {
            return Text(GameObject.Find(name).transform.localPosition);
        }

        // A sideways ping-pong by 2 over a second a leg, linear.
        public static void StartPingPong()
        {
            HashTween.MoveAdd(Make("PingPong", null), HashTween.Hash("x", 2, "time", 1f, "easetype", 21, "looptype", 2));
        }

        // A scale-to with a completion, given an argument or not.
        public static void StartScaleWithCompletion(string argument)
        {
            GameObject target = Make("Scaled", null);
            target.AddComponent<CompletionRecorder>();
            HashTween.ScaleTo(target, argument == null
                                          ? HashTween.Hash("scale", new Vector3(2, 2, 2), "time", 0.5f, "oncomplete", "Done")
                                          : HashTween.Hash("x", 3, "time", 0.5f, "easetype", 25, "oncomplete", "DoneWith", "oncompleteparams", argument));
        }

        public static string Scale(string name)
        {
            return Text(GameObject.Find(name).transform.localScale);
        }

        public static string Completions()
        {
            return string.Join(";", CompletionRecorder.Calls.ToArray());
        }

        // A parent and its child, each moving up by 10 over a second.
        public static void StartFamily()
        {
            GameObject parent = Make("Parent", null);
            GameObject child = Make("Child", parent);
            HashTween.MoveAdd(parent, HashTween.Hash("y", 10, "time", 1f, "easetype", 21));
            HashTween.MoveAdd(child, HashTween.Hash("y", 10, "time", 1f, "easetype", 21));
        }

        public static void StopParent()
        {
            HashTween.Stop(GameObject.Find("Parent"), true);
        }

        public static int MotionCount(string name)
        {
            return GameObject.Find(name).GetComponents<HashTweenMotion>().Length;
        }

        // A press at (200, 300), one move half way, and a release at the given offset after the
        // given seconds; the gestures reported, in order.
        public static string Gesture(float dx, float dy, float seconds)
        {
            GestureTracker tracker = new GestureTracker();
            List<string> events = new List<string>();
            tracker.Dragged += drag => events.Add("drag " + drag.Phase + " " + Text(drag.TotalMove.x) + "," + Text(drag.TotalMove.y));
            tracker.Swiped += swipe => events.Add("swipe " + (int)swipe.Direction);
            Vector2 start = new Vector2(200, 300);
            tracker.Press(start, 0f);
            tracker.Move(start + new Vector2(dx, dy) * 0.5f, seconds / 2);
            tracker.Release(start + new Vector2(dx, dy), seconds);
            return string.Join("; ", events.ToArray());
        }
    }
}
