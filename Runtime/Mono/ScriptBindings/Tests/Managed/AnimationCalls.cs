using System;
using System.Reflection;
using System.Runtime.Serialization;
using ZolvaEngine;

namespace BindingsTests
{
    // The audio and animation records as the engine would fill them, set field by field.
    public static class AnimationCalls
    {
        const BindingFlags k_Fields = BindingFlags.NonPublic | BindingFlags.Instance;

        static T Filled<T>(params object[] namesAndValues)
        {
            object boxed = default(T);
            for (int i = 0; i < namesAndValues.Length; i += 2)
                typeof(T).GetField((string)namesAndValues[i], k_Fields).SetValue(boxed, namesAndValues[i + 1]);
            return (T)boxed;
        }

        static object Internal(object target, string name)
        {
            PropertyInfo property = target.GetType().GetProperty(name, k_Fields);
            if (property != null)
                return property.GetValue(target, null);
            return target.GetType().GetMethod(name, k_Fields).Invoke(target, null);
        }

        public static int Hash(string name)
        {
            return Animator.StringToHash(name);
        }

        // "name path fullPath tag" hashes given, IsName and IsTag of the query.
        public static string StateQuery(int name, int path, int fullPath, int tag, int loop, string query)
        {
            AnimatorStateInfo info = Filled<AnimatorStateInfo>("m_Name", name, "m_Path", path, "m_FullPath", fullPath, "m_Tag", tag, "m_Loop", loop);
            return (info.IsName(query) ? "name" : "-") + " " + (info.IsTag(query) ? "tag" : "-") + " " + (info.loop ? "loop" : "-");
        }

        // IsName, IsUserName and the two type bits.
        public static string TransitionQuery(int name, int userName, int fullPath, int type, string query)
        {
            AnimatorTransitionInfo info = Filled<AnimatorTransitionInfo>("m_Name", name, "m_UserName", userName, "m_FullPath", fullPath, "m_TransitionType", type);
            return (info.IsName(query) ? "name" : "-") + " " + (info.IsUserName(query) ? "user" : "-") + " " +
                   ((bool)Internal(info, "transitionBit1") ? "1" : "-") + ((bool)Internal(info, "transitionBit2") ? "2" : "-");
        }

        public static string EventDefaults()
        {
            AnimationEvent e = new AnimationEvent();
            return "[" + e.time + "|" + e.functionName + "|" + e.stringParameter + "|" + (e.objectReferenceParameter == null) + "|" +
                   e.floatParameter + "|" + e.intParameter + "|" + (int)e.messageOptions + "|" + e.isFiredByLegacy + "|" + e.isFiredByAnimator + "]";
        }

        public static string SharedString()
        {
            AnimationEvent e = new AnimationEvent();
            e.data = "from data";
            string first = e.stringParameter;
            e.stringParameter = "from parameter";
            return first + "|" + e.data;
        }

        // Reads the three source accessors of an event from the given source; the state info's full
        // path hash is 7, its clip weight 0.5.
        public static string SourceAccessors(int source)
        {
            AnimationEvent e = new AnimationEvent();
            typeof(AnimationEvent).GetField("m_Source", k_Fields).SetValue(e, (AnimationEventSource)source);
            typeof(AnimationEvent).GetField("m_AnimatorStateInfo", k_Fields).SetValue(e, Filled<AnimatorStateInfo>("m_FullPath", 7));
            typeof(AnimationEvent).GetField("m_AnimatorClipInfo", k_Fields).SetValue(e, Filled<AnimatorClipInfo>("m_Weight", 0.5f));
            AnimatorClipInfo clip = e.animatorClipInfo;
            return (e.animationState == null) + "|" + e.animatorStateInfo.fullPathHash + "|" +
                   typeof(AnimatorClipInfo).GetField("m_Weight", k_Fields).GetValue(clip);
        }

        public static int EventHash(string functionName, float time)
        {
            AnimationEvent e = new AnimationEvent();
            e.functionName = functionName;
            e.time = time;
            return (int)Internal(e, "GetHash");
        }

        public static int StringHashCode(string text)
        {
            return text.GetHashCode();
        }

        public static int FloatHashCode(float value)
        {
            return value.GetHashCode();
        }

        public static string WebCam(string name, int flags)
        {
            WebCamDevice device = Filled<WebCamDevice>("m_Name", name, "m_Flags", flags);
            return device.name + "|" + device.isFrontFacing;
        }

        // Every accessor written once, in reverse field order, so a setter that wrote a neighbour shows.
        public static Particle WrittenParticle()
        {
            Particle p = new Particle();
            p.color = new Color(0.25f, 0.5f, 0.75f, 1.0f);
            p.startEnergy = 7.0f;
            p.energy = 6.0f;
            p.angularVelocity = 5.0f;
            p.rotation = 4.0f;
            p.size = 3.0f;
            p.velocity = new Vector3(2.0f, 2.5f, 2.75f);
            p.position = new Vector3(1.0f, 1.5f, 1.75f);
            return p;
        }

        // The getters of the written particle, in field order.
        public static float[] ReadParticle()
        {
            Particle p = WrittenParticle();
            return new float[] { p.position.x, p.position.y, p.position.z, p.velocity.x, p.velocity.y, p.velocity.z, p.size, p.rotation,
                                 p.angularVelocity, p.energy, p.startEnergy, p.color.r, p.color.g, p.color.b, p.color.a };
        }

        // An animator wrapper with no engine object, as the engine would never hand out.
        public static Animator Unbound()
        {
            return (Animator)FormatterServices.GetUninitializedObject(typeof(Animator));
        }

        public static void SetTrigger(Animator animator, string name)
        {
            animator.SetTrigger(name);
        }

        public static void ResetTrigger(Animator animator, string name)
        {
            animator.ResetTrigger(name);
        }

        public static RuntimeAnimatorController Controller(Animator animator)
        {
            return animator.runtimeAnimatorController;
        }
    }
}
