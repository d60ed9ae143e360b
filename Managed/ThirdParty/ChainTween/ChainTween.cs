using System;
using System.Collections.Generic;
using HashTweenKit;
using ZolvaEngine;

namespace ChainTweenKit
{
    // The kit's easing curves, by number.
    public enum Ease
    {
        Unset = 0,
        Linear = 1,
        InSine = 2,
        OutSine = 3,
        InOutSine = 4,
        InQuad = 5,
        OutQuad = 6,
        InOutQuad = 7,
        InCubic = 8,
        OutCubic = 9,
        // u = elapsed / (duration / 2): 0.5 u³ while u < 1, else 0.5 ((u − 2)³ + 2).
        InOutCubic = 10,
        InQuart = 11,
        OutQuart = 12,
        InOutQuart = 13,
        InBack = 14,
        OutBack = 15,
        InOutBack = 16,
    }

    // A tween of a transform, set up by chaining: transform.TweenScale(1.3f, 0.3f).SetDelay(0.3f).
    // Tweens run from the frame after they are made, advanced by the frame's scaled delta time; a
    // tween whose transform is destroyed ends without completing. Unset ease: DefaultEase.
    public class ChainTween
    {
        public const Ease DefaultEase = Ease.OutQuad;

        // Easing of the kit's curves by the hashtable kit's curves of the same shape.
        static readonly EaseType[] k_Curves = {
            EaseType.easeOutQuad, EaseType.linear, EaseType.easeInSine, EaseType.easeOutSine, EaseType.easeInOutSine,
            EaseType.easeInQuad, EaseType.easeOutQuad, EaseType.easeInOutQuad, EaseType.easeInCubic, EaseType.easeOutCubic,
            EaseType.easeInOutCubic, EaseType.easeInQuart, EaseType.easeOutQuart, EaseType.easeInOutQuart, EaseType.easeInBack,
            EaseType.easeOutBack, EaseType.easeInOutBack,
        };

        static readonly List<ChainTween> s_Running = new List<ChainTween>();
        static ChainTweenRunner s_Runner;

        readonly Transform m_Target;
        readonly float m_Duration;
        readonly Action<Transform, float> m_Apply;
        readonly Action<Transform> m_Begin;
        float m_Delay;
        float m_Elapsed;
        bool m_Begun;
        Ease m_Ease = DefaultEase;
        Action m_OnComplete;

        // begin takes the starting values when the delay has passed; apply places the target at a
        // progress of the tween, eased or not as the tween chooses (shakes are not eased).
        internal ChainTween(Transform target, float duration, Action<Transform> begin, Action<Transform, float> apply)
        {
            m_Target = target;
            m_Duration = duration;
            m_Begin = begin;
            m_Apply = apply;
            if (s_Runner == null)
                s_Runner = ChainTweenRunner.Create();
            s_Running.Add(this);
        }

        public bool IsComplete { get; private set; }

        public ChainTween SetDelay(float delay)
        {
            m_Delay = delay;
            return this;
        }

        public ChainTween SetEase(Ease ease)
        {
            m_Ease = ease;
            return this;
        }

        public ChainTween OnComplete(Action action)
        {
            m_OnComplete = action;
            return this;
        }

        public static float Evaluate(Ease ease, float t)
        {
            int index = (int)ease;
            return Easing.Evaluate(index >= 0 && index < k_Curves.Length ? k_Curves[index] : k_Curves[0], t);
        }

        internal float Eased(float t)
        {
            return Evaluate(m_Ease, t);
        }

        // Every running tween, one frame of the given seconds; the runner calls it once per frame.
        public static void AdvanceAll(float seconds)
        {
            // Completions may start tweens: those wait for the next frame.
            ChainTween[] running = s_Running.ToArray();
            foreach (ChainTween tween in running)
                tween.Advance(seconds);
            s_Running.RemoveAll(tween => tween.IsComplete);
        }

        void Advance(float seconds)
        {
            if (IsComplete)
                return;
            if (m_Target == null)
            {
                IsComplete = true;
                return;
            }
            if (m_Delay > 0f)
            {
                m_Delay -= seconds;
                if (m_Delay > 0f)
                    return;
                seconds = -m_Delay;
                m_Delay = 0f;
            }
            if (!m_Begun)
            {
                m_Begun = true;
                m_Begin(m_Target);
            }
            m_Elapsed += seconds;
            float progress = m_Duration > 0f ? Mathf.Clamp01(m_Elapsed / m_Duration) : 1f;
            m_Apply(m_Target, progress);
            if (progress < 1f)
                return;
            IsComplete = true;
            if (m_OnComplete != null)
                m_OnComplete();
        }
    }

    // Carries the kit's tweens to the frames, across scene loads.
    public class ChainTweenRunner : MonoBehaviour
    {
        public static ChainTweenRunner Create()
        {
            GameObject host = new GameObject("ChainTweenRunner");
            DontDestroyOnLoad(host);
            return host.AddComponent<ChainTweenRunner>();
        }

        void Update()
        {
            ChainTween.AdvanceAll(Time.deltaTime);
        }
    }
}
