using System;
using System.Collections;

namespace ZolvaEngine.UI.CoroutineTween
{
    // Runs one tween at a time as a coroutine on its host behaviour; a new tween stops the running
    // one where it is, without applying its final value. Main thread only.
    public class TweenRunner<T> where T : struct, ITweenValue
    {
        protected MonoBehaviour m_CoroutineContainer;
        protected IEnumerator m_Tween;

        const string k_NoHost = "A tween was started on a runner without a host behaviour; nothing runs.";

        // One step a frame on the tween's clock; the final value is applied exactly once, on the
        // step after the elapsed time reaches the duration (at once for a duration of 0 or less).
        static IEnumerator Start(T tweenInfo)
        {
            return new TweenCoroutine(tweenInfo);
        }

        public void Init(MonoBehaviour coroutineContainer)
        {
            m_CoroutineContainer = coroutineContainer;
        }

        public void StartTween(T info)
        {
            if (m_CoroutineContainer == null)
            {
                Debug.LogWarning(k_NoHost);
                return;
            }
            if (m_Tween != null)
            {
                m_CoroutineContainer.StopCoroutine(m_Tween);
                m_Tween = null;
            }
            // No coroutine runs on an inactive object: the tween ends at once.
            if (!m_CoroutineContainer.gameObject.activeInHierarchy)
            {
                info.TweenValue(1.0f);
                return;
            }
            m_Tween = Start(info);
            m_CoroutineContainer.StartCoroutine(m_Tween);
        }

        sealed class TweenCoroutine : IEnumerator
        {
            T m_Info;
            float m_ElapsedTime;
            bool m_Started;

            public TweenCoroutine(T info)
            {
                m_Info = info;
            }

            public object Current
            {
                get { return null; }
            }

            public bool MoveNext()
            {
                if (!m_Started)
                {
                    m_Started = true;
                    if (!m_Info.ValidTarget())
                        return false;
                    m_ElapsedTime = 0.0f;
                }
                if (m_ElapsedTime < m_Info.duration)
                {
                    m_ElapsedTime += m_Info.ignoreTimeScale ? Time.unscaledDeltaTime : Time.deltaTime;
                    m_Info.TweenValue(Mathf.Clamp01(m_ElapsedTime / m_Info.duration));
                    return true;
                }
                m_Info.TweenValue(1.0f);
                return false;
            }

            public void Reset()
            {
                throw new NotSupportedException();
            }
        }
    }
}
