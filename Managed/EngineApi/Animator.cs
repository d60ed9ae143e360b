using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // The state machines, parameters and clips an animator plays.
    [StructLayout(LayoutKind.Sequential)]
    public class RuntimeAnimatorController : Object
    {
        protected RuntimeAnimatorController()
        {
        }
    }

    // Plays an animator controller on its game object.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Animator : Behaviour
    {
        private Animator()
        {
        }

        public void SetTrigger(string name)
        {
            SetTriggerString(name);
        }

        public void ResetTrigger(string name)
        {
            ResetTriggerString(name);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetTriggerString(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ResetTriggerString(string name);

        public extern RuntimeAnimatorController runtimeAnimatorController
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The hash the animator names states, tags and parameters by: CRC-32 of the UTF-8 bytes, 0 for
        // a null or empty name.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int StringToHash(string name);
    }

    // The state an animator layer is in, as the animator fills it.
    [StructLayout(LayoutKind.Sequential)]
    public struct AnimatorStateInfo
    {
#pragma warning disable 169, 649
        int m_Name;
        int m_Path;
        int m_FullPath;
        float m_NormalizedTime;
        float m_Length;
        int m_Tag;
        int m_Loop;
#pragma warning restore 169, 649

        // A full path ("Layer.State") is the usual argument, so it is tried first.
        public bool IsName(string name)
        {
            int hash = Animator.StringToHash(name);
            return hash == m_FullPath || hash == m_Name || hash == m_Path;
        }

        public int fullPathHash
        {
            get { return m_FullPath; }
        }

        public int pathHash
        {
            get { return m_Path; }
        }

        public int nameHash
        {
            get { return m_Name; }
        }

        public float normalizedTime
        {
            get { return m_NormalizedTime; }
        }

        public float length
        {
            get { return m_Length; }
        }

        public int tagHash
        {
            get { return m_Tag; }
        }

        public bool IsTag(string tag)
        {
            return Animator.StringToHash(tag) == m_Tag;
        }

        public bool loop
        {
            get { return m_Loop != 0; }
        }
    }

    // The transition an animator layer is in, as the animator fills it.
    [StructLayout(LayoutKind.Sequential)]
    public struct AnimatorTransitionInfo
    {
        // Bits of the transition type.
        const int k_Entry = 1 << 1;
        const int k_Exit = 1 << 2;

#pragma warning disable 169, 649
        int m_FullPath;
        int m_UserName;
        int m_Name;
        float m_NormalizedTime;
        bool m_AnyState;
        int m_TransitionType;
#pragma warning restore 169, 649

        public bool IsName(string name)
        {
            int hash = Animator.StringToHash(name);
            return hash == m_Name || hash == m_FullPath;
        }

        public bool IsUserName(string name)
        {
            return Animator.StringToHash(name) == m_UserName;
        }

        public int fullPathHash
        {
            get { return m_FullPath; }
        }

        public int nameHash
        {
            get { return m_Name; }
        }

        public int userNameHash
        {
            get { return m_UserName; }
        }

        public float normalizedTime
        {
            get { return m_NormalizedTime; }
        }

        public bool anyState
        {
            get { return m_AnyState; }
        }

        internal bool transitionBit1
        {
            get { return (m_TransitionType & k_Entry) != 0; }
        }

        internal bool transitionBit2
        {
            get { return (m_TransitionType & k_Exit) != 0; }
        }
    }

    // The clip of an animator state that fired an event, and its blend weight.
    [StructLayout(LayoutKind.Sequential)]
    public struct AnimatorClipInfo
    {
#pragma warning disable 169, 649
        int m_ClipInstanceID;
        float m_Weight;
#pragma warning restore 169, 649
    }
}
