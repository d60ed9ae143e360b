using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    public enum AnimationEventSource
    {
        NoSource = 0,
        Legacy = 1,
        Animator = 2
    }

    // A clip's state in the legacy animation component.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationState : TrackedReference
    {
        private AnimationState()
        {
        }
    }

    // The call an animation clip makes into a script at a time of the clip; the engine fills the
    // source fields of the event it fires.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationEvent
    {
        const string k_NotFromLegacy = "AnimationEvent was not fired by the legacy animation component; its animation state is not set.";
        const string k_StateNotFromAnimator = "AnimationEvent was not fired by an animator; its animator state info is not set.";
        const string k_ClipNotFromAnimator = "AnimationEvent was not fired by an animator; its animator clip info is not set.";

#pragma warning disable 169, 649
        float m_Time;
        string m_FunctionName;
        string m_StringParameter;
        Object m_ObjectReferenceParameter;
        float m_FloatParameter;
        int m_IntParameter;
        int m_MessageOptions;
        AnimationEventSource m_Source;
        AnimationState m_StateSender;
        AnimatorStateInfo m_AnimatorStateInfo;
        AnimatorClipInfo m_AnimatorClipInfo;
#pragma warning restore 169, 649

        public AnimationEvent()
        {
            m_Time = 0.0f;
            m_FunctionName = "";
            m_StringParameter = "";
            m_ObjectReferenceParameter = null;
            m_FloatParameter = 0.0f;
            m_IntParameter = 0;
            m_MessageOptions = 0;
            m_Source = AnimationEventSource.NoSource;
            m_StateSender = null;
        }

        // An older name of the string argument.
        public string data
        {
            get { return m_StringParameter; }
            set { m_StringParameter = value; }
        }

        public string stringParameter
        {
            get { return m_StringParameter; }
            set { m_StringParameter = value; }
        }

        public float floatParameter
        {
            get { return m_FloatParameter; }
            set { m_FloatParameter = value; }
        }

        public int intParameter
        {
            get { return m_IntParameter; }
            set { m_IntParameter = value; }
        }

        public Object objectReferenceParameter
        {
            get { return m_ObjectReferenceParameter; }
            set { m_ObjectReferenceParameter = value; }
        }

        public string functionName
        {
            get { return m_FunctionName; }
            set { m_FunctionName = value; }
        }

        public float time
        {
            get { return m_Time; }
            set { m_Time = value; }
        }

        public SendMessageOptions messageOptions
        {
            get { return (SendMessageOptions)m_MessageOptions; }
            set { m_MessageOptions = (int)value; }
        }

        public bool isFiredByLegacy
        {
            get { return m_Source == AnimationEventSource.Legacy; }
        }

        public bool isFiredByAnimator
        {
            get { return m_Source == AnimationEventSource.Animator; }
        }

        // The source accessors still answer for the other kind of source, so a script that asks the
        // wrong one is told but keeps running.
        public AnimationState animationState
        {
            get
            {
                if (!isFiredByLegacy)
                    Debug.LogError(k_NotFromLegacy);
                return m_StateSender;
            }
        }

        public AnimatorStateInfo animatorStateInfo
        {
            get
            {
                if (!isFiredByAnimator)
                    Debug.LogError(k_StateNotFromAnimator);
                return m_AnimatorStateInfo;
            }
        }

        public AnimatorClipInfo animatorClipInfo
        {
            get
            {
                if (!isFiredByAnimator)
                    Debug.LogError(k_ClipNotFromAnimator);
                return m_AnimatorClipInfo;
            }
        }

        internal int GetHash()
        {
            unchecked
            {
                return 33 * m_FunctionName.GetHashCode() + m_Time.GetHashCode();
            }
        }
    }
}
