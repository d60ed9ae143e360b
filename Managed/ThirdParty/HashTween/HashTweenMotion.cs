using System.Collections.Generic;
using ZolvaEngine;

namespace HashTweenKit
{
    // One running tween of the hashtable kit, on the object it moves (HashTween starts them). It
    // takes its starting values when its delay has passed, so tweens queued one after another
    // start from where the earlier ones left the object.
    public class HashTweenMotion : MonoBehaviour
    {
        internal TweenKind m_Kind;
        internal PartialVector m_Value;
        internal bool m_IsLocal;
        // With a speed, m_Time holds the speed until the start turns it into a time.
        internal bool m_HasSpeed;
        internal float m_Time;
        internal float m_Delay;
        internal EaseType m_Ease;
        internal LoopType m_Loop;
        internal string m_OnComplete;
        internal GameObject m_OnCompleteTarget;
        internal object m_OnCompleteParams;

        bool m_Started;
        bool m_Stopped;
        bool m_Reversed;
        float m_Elapsed;
        Vector3 m_From;
        Vector3 m_To;

        public bool IsRunning
        {
            get { return !m_Stopped; }
        }

        // Stays where it is and goes away at the end of the frame.
        public void Stop()
        {
            if (m_Stopped)
                return;
            m_Stopped = true;
            Destroy(this);
        }

        void Update()
        {
            Advance(Time.deltaTime);
        }

        // One frame of the given seconds.
        public void Advance(float seconds)
        {
            if (m_Stopped)
                return;
            if (m_Delay > 0f)
            {
                m_Delay -= seconds;
                if (m_Delay > 0f)
                    return;
                seconds = -m_Delay;
                m_Delay = 0f;
            }
            if (!m_Started)
                Begin();
            m_Elapsed += seconds;
            float progress = m_Time > 0f ? Mathf.Clamp01(m_Elapsed / m_Time) : 1f;
            Apply(m_Reversed ? 1f - progress : progress, progress);
            if (progress < 1f)
                return;
            EndLeg();
        }

        void EndLeg()
        {
            if (m_Loop == LoopType.none)
            {
                Stop();
                Complete();
                return;
            }
            m_Elapsed = 0f;
            if (m_Loop == LoopType.pingPong)
                m_Reversed = !m_Reversed;
            Complete();
        }

        void Complete()
        {
            if (!string.IsNullOrEmpty(m_OnComplete) && m_OnCompleteTarget != null)
                m_OnCompleteTarget.SendMessage(m_OnComplete, m_OnCompleteParams, SendMessageOptions.DontRequireReceiver);
        }

        void Begin()
        {
            m_Started = true;
            Transform own = transform;
            switch (m_Kind)
            {
                case TweenKind.MoveTo:
                    m_From = m_IsLocal ? own.localPosition : own.position;
                    m_To = m_Value.Over(m_From);
                    break;
                case TweenKind.MoveAdd:
                    m_IsLocal = true;
                    m_From = own.localPosition;
                    m_To = m_From + m_Value.OrZero();
                    break;
                case TweenKind.ScaleTo:
                    m_From = own.localScale;
                    m_To = m_Value.Over(m_From);
                    break;
                case TweenKind.RotateAdd:
                    m_From = own.localEulerAngles;
                    m_To = m_From + m_Value.OrZero();
                    break;
                case TweenKind.FadeTo:
                    // A sprite's colour cannot be read back: a fade starts from opaque white.
                    m_From = new Vector3(1f, 0f, 0f);
                    m_To = new Vector3(m_Value.x ?? 0f, 0f, 0f);
                    break;
                case TweenKind.ShakePosition:
                    m_IsLocal = true;
                    m_From = own.localPosition;
                    m_To = m_Value.OrZero();
                    break;
            }
            if (m_HasSpeed)
            {
                float distance = m_Kind == TweenKind.ShakePosition ? m_To.magnitude : (m_To - m_From).magnitude;
                m_Time = m_Time > 0f ? distance / m_Time : 0f;
            }
        }

        // position: where along the way (0 start, 1 end); progress: how far through the leg.
        void Apply(float position, float progress)
        {
            float eased = Easing.Evaluate(m_Ease, position);
            Transform own = transform;
            switch (m_Kind)
            {
                case TweenKind.MoveTo:
                case TweenKind.MoveAdd:
                    Vector3 moved = m_From + (m_To - m_From) * eased;
                    if (m_IsLocal)
                        own.localPosition = moved;
                    else
                        own.position = moved;
                    break;
                case TweenKind.ScaleTo:
                    own.localScale = m_From + (m_To - m_From) * eased;
                    break;
                case TweenKind.RotateAdd:
                    own.localRotation = Quaternion.Euler(m_From + (m_To - m_From) * eased);
                    break;
                case TweenKind.FadeTo:
                    float alpha = m_From.x + (m_To.x - m_From.x) * eased;
                    List<SpriteRenderer> sprites = new List<SpriteRenderer>();
                    GetComponentsInChildren(true, sprites);
                    foreach (SpriteRenderer sprite in sprites)
                        sprite.color = new Color(1f, 1f, 1f, alpha);
                    break;
                case TweenKind.ShakePosition:
                    // A swing on each axis, out of step with one another, dying away to rest.
                    float fade = 1f - progress;
                    float phase = m_Elapsed * HashTween.ShakeFrequency * (float)System.Math.PI;
                    Vector3 offset = new Vector3(m_To.x * Mathf.Sin(phase), m_To.y * Mathf.Sin(phase * 1.3f + 1f), m_To.z * Mathf.Sin(phase * 0.7f + 2f));
                    own.localPosition = m_From + offset * fade;
                    break;
            }
        }
    }
}
