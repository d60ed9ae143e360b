using System.Collections.Generic;
using ZolvaEngine;

namespace UITests
{
    public static class RectTransformScenarios
    {
        static string V(Vector3 v)
        {
            return "(" + v.x.ToString("R") + "," + v.y.ToString("R") + "," + v.z.ToString("R") + ")";
        }

        static string V(Vector2 v)
        {
            return "(" + v.x.ToString("R") + "," + v.y.ToString("R") + ")";
        }

        static string Corners(Vector3[] corners)
        {
            var texts = new string[corners.Length];
            for (int i = 0; i < corners.Length; i++)
                texts[i] = V(corners[i]);
            return string.Join(" ", texts);
        }

        public static string LocalCorners(RectTransform rect)
        {
            var corners = new Vector3[4];
            rect.GetLocalCorners(corners);
            return Corners(corners);
        }

        public static string WorldCorners(RectTransform rect)
        {
            var corners = new Vector3[5];
            rect.GetWorldCorners(corners);
            return Corners(corners);
        }

        // Arrays that are none or too short: each call logs its error and writes nothing.
        public static string CornerArrayErrors(RectTransform rect)
        {
            var shortArray = new Vector3[3] { Vector3.one, Vector3.one, Vector3.one };
            rect.GetLocalCorners(null);
            rect.GetLocalCorners(shortArray);
            rect.GetWorldCorners(null);
            rect.GetWorldCorners(shortArray);
            return Corners(shortArray);
        }

        // anchorMin anchorMax sizeDelta anchoredPosition
        public static string Layout(RectTransform rect)
        {
            return V(rect.anchorMin) + " " + V(rect.anchorMax) + " " + V(rect.sizeDelta) + " " + V(rect.anchoredPosition);
        }

        public static string InsetFromEdge(RectTransform rect, int edge, float inset, float size)
        {
            rect.SetInsetAndSizeFromParentEdge((RectTransform.Edge)edge, inset, size);
            return Layout(rect);
        }

        public static string SizeWithCurrentAnchors(RectTransform rect, int axis, float size)
        {
            rect.SetSizeWithCurrentAnchors((RectTransform.Axis)axis, size);
            return V(rect.sizeDelta);
        }

        public static void FlipOnAxis(RectTransform rect, int axis, bool keepPositioning, bool recursive)
        {
            RectTransformUtility.FlipLayoutOnAxis(rect, axis, keepPositioning, recursive);
        }

        public static void FlipAxes(RectTransform rect, bool keepPositioning, bool recursive)
        {
            RectTransformUtility.FlipLayoutAxes(rect, keepPositioning, recursive);
        }

        // "hit (x,y)" or "miss (x,y)" of the local point, without a camera.
        public static string ScreenToLocal(RectTransform rect, float x, float y)
        {
            Vector2 local;
            bool hit = RectTransformUtility.ScreenPointToLocalPointInRectangle(rect, new Vector2(x, y), null, out local);
            return (hit ? "hit " : "miss ") + V(local);
        }

        public static string ScreenToWorld(RectTransform rect, float x, float y)
        {
            Vector3 world;
            bool hit = RectTransformUtility.ScreenPointToWorldPointInRectangle(rect, new Vector2(x, y), null, out world);
            return (hit ? "hit " : "miss ") + V(world);
        }

        static readonly List<string> s_Reapplied = new List<string>();
        static readonly RectTransform.ReapplyDrivenProperties s_Recorder = driven => s_Reapplied.Add(driven.name);

        public static void SubscribeReapply()
        {
            s_Reapplied.Clear();
            RectTransform.reapplyDrivenProperties += s_Recorder;
        }

        public static string UnsubscribeReapply()
        {
            RectTransform.reapplyDrivenProperties -= s_Recorder;
            return string.Join(",", s_Reapplied.ToArray());
        }
    }

    // On a parent: the pivot of its first child each time the parent's rect changes, which shows
    // how far the child had been laid out by then.
    public class ChildPivotLog : MonoBehaviour
    {
        static readonly List<string> s_Pivots = new List<string>();

        void OnRectTransformDimensionsChange()
        {
            Vector2 pivot = ((RectTransform)transform.GetChild(0)).pivot;
            s_Pivots.Add(pivot.x.ToString("R") + "," + pivot.y.ToString("R"));
        }

        public static void Clear()
        {
            s_Pivots.Clear();
        }

        public static string First()
        {
            return s_Pivots.Count > 0 ? s_Pivots[0] : "none";
        }
    }
}
