using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using ChainTweenKit;
using ZolvaEngine;

namespace GameRunTests
{
    // A panel motion on an object named "Panel" with its named children, every element starting at
    // (7, 8, 9); what an operation starts and where the elements end.
    public static class MotionCalls
    {
        static readonly Vector3 k_Initial = new Vector3(7f, 8f, 9f);
        static List<Transform> s_Elements = new List<Transform>();

        static Type GameType(string name)
        {
            return typeof(GOBarMotion).Assembly.GetType(name, true);
        }

        public static void Build(string component)
        {
            GameObject panel = PanelParts.Make("Panel");
            panel.transform.localPosition = k_Initial;
            Component motion = panel.AddComponent(GameType(component));
            s_Elements.Clear();
            string[] children = component == "BottomMotion" ? GameSettings.BottomChildNames
                              : component == "HomeMotion" ? GameSettings.HomeChildNames : new string[0];
            foreach (string name in children)
            {
                Transform child = PanelParts.Make(name, panel.transform).transform;
                child.localPosition = k_Initial;
                s_Elements.Add(child);
            }
            if (children.Length == 0)
                s_Elements.Add(panel.transform);
            if (motion is GOBarMotion)
                ((GOBarMotion)motion).m_Delay = 0.3f;
        }

        // Runs the operation; per element, its position straight after and its tween's duration,
        // delay and ease.
        public static string Run(string component, string operation)
        {
            Component motion = PanelParts.Find("Panel").GetComponent(GameType(component));
            motion.GetType().GetMethod(operation).Invoke(motion, null);
            List<string> parts = new List<string>();
            foreach (Transform element in s_Elements)
                parts.Add(element.name + " " + RunWorld.Text(element.localPosition) + " " + Tweens(element));
            return string.Join("; ", parts.ToArray());
        }

        // The running chained tweens of a transform: "duration s, d delay, e ease" each.
        public static string Tweens(Transform target)
        {
            BindingFlags instance = BindingFlags.Instance | BindingFlags.NonPublic;
            Type type = typeof(ChainTween);
            List<string> found = new List<string>();
            foreach (ChainTween tween in (IList)type.GetField("s_Running", BindingFlags.Static | BindingFlags.NonPublic).GetValue(null))
            {
                if (tween.IsComplete || (Transform)type.GetField("m_Target", instance).GetValue(tween) != target)
                    continue;
                found.Add(RunWorld.Text((float)type.GetField("m_Duration", instance).GetValue(tween)) + "s d" +
                          RunWorld.Text((float)type.GetField("m_Delay", instance).GetValue(tween)) + " e" +
                          (int)(Ease)type.GetField("m_Ease", instance).GetValue(tween));
            }
            return string.Join(" + ", found.ToArray());
        }

        public static string Positions()
        {
            List<string> parts = new List<string>();
            foreach (Transform element in s_Elements)
                parts.Add(RunWorld.Text(element.localPosition));
            return string.Join("; ", parts.ToArray());
        }

        // The gift text, pulsing from its start.
        // Found by name only while active.
        static GameObject s_Gift;

        public static void BuildGift()
        {
            s_Gift = PanelParts.Make("Gift");
            s_Gift.AddComponent<GiftTextMotion>();
        }

        public static string Gift()
        {
            Transform gift = s_Gift.transform;
            string tweens = Tweens(gift);
            return RunWorld.Text(gift.localScale) + (tweens.Length > 0 ? " " + tweens : "");
        }

        public static void SetGiftActive(bool active)
        {
            s_Gift.SetActive(active);
        }
    }
}
