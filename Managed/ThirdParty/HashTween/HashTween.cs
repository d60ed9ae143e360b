using System;
using System.Collections;
using ZolvaEngine;

namespace HashTweenKit
{
    // Tweens described by a hashtable of named arguments, each running as a HashTweenMotion
    // component on its object and advanced by the frame's scaled delta time, so a run repeats
    // exactly. Arguments every tween takes:
    //   "time" (seconds) or "speed" (units, or degrees, per second: the time follows from the
    //   distance), "delay" (seconds), "easetype" (EaseType or its number), "looptype" (LoopType or
    //   its number), "oncomplete" (a method name), "oncompletetarget" (the object whose scripts get
    //   it; the tweened object by default), "oncompleteparams" (its one argument).
    // A looping tween calls its completion at the end of every leg.
    public static class HashTween
    {
        // The kit's defaults for arguments left out.
        public const float DefaultTime = 0.5f;
        public const EaseType DefaultEase = EaseType.easeOutCubic;
        public const float DefaultShakeTime = 0.5f;
        // Half-swings per second of a position shake.
        public const float ShakeFrequency = 20f;

        // Pairs of name and value into a table.
        public static Hashtable Hash(params object[] pairs)
        {
            Hashtable table = new Hashtable(pairs.Length / 2);
            for (int i = 0; i + 1 < pairs.Length; i += 2)
                table[pairs[i]] = pairs[i + 1];
            return table;
        }

        // To "position" (a Vector3) or the given "x", "y", "z"; "islocal" moves in the parent's
        // space.
        public static void MoveTo(GameObject target, Hashtable args)
        {
            Start(target, args, TweenKind.MoveTo, Vector3Argument(args, "position"));
        }

        // By "amount" (a Vector3) or the given "x", "y", "z", in the parent's space.
        public static void MoveAdd(GameObject target, Hashtable args)
        {
            Start(target, args, TweenKind.MoveAdd, Vector3Argument(args, "amount"));
        }

        // To "scale" (a Vector3) or the given "x", "y", "z".
        public static void ScaleTo(GameObject target, Hashtable args)
        {
            Start(target, args, TweenKind.ScaleTo, Vector3Argument(args, "scale"));
        }

        // Turns by "amount" (Euler degrees) or the given "x", "y", "z".
        public static void RotateAdd(GameObject target, Hashtable args)
        {
            Start(target, args, TweenKind.RotateAdd, Vector3Argument(args, "amount"));
        }

        // The "alpha" of the sprites of the object and its descendants.
        public static void FadeTo(GameObject target, Hashtable args)
        {
            float alpha = FloatArgument(args, "alpha", 0f);
            Start(target, args, TweenKind.FadeTo, new PartialVector(alpha, null, null));
        }

        // Shakes the position by up to "amount" (or "x", "y", "z") around where it started,
        // dying away, and puts it back at the end.
        public static void ShakePosition(GameObject target, Hashtable args)
        {
            // The caller's table stays as it was.
            Hashtable timed = (Hashtable)args.Clone();
            if (!timed.ContainsKey("time") && !timed.ContainsKey("speed"))
                timed["time"] = DefaultShakeTime;
            Start(target, timed, TweenKind.ShakePosition, Vector3Argument(timed, "amount"));
        }

        public static void ShakePosition(GameObject target, Vector3 amount, float time)
        {
            ShakePosition(target, Hash("amount", amount, "time", time));
        }

        // One frame's step towards "position" (or "x", "y", "z"), covering the share of the way
        // that the frame's time is of "time"; called every frame, it eases in.
        public static void MoveUpdate(GameObject target, Hashtable args)
        {
            float time = FloatArgument(args, "time", DefaultTime);
            bool local = args.ContainsKey("islocal") && (bool)args["islocal"];
            Transform transform = target.transform;
            Vector3 from = local ? transform.localPosition : transform.position;
            Vector3 to = Vector3Argument(args, "position").Over(from);
            float share = time > 0f ? Mathf.Clamp01(Time.deltaTime / time) : 1f;
            Vector3 next = Vector3.Lerp(from, to, share);
            if (local)
                transform.localPosition = next;
            else
                transform.position = next;
        }

        // Every tween of the object, and with includeChildren of its descendants, stops where it is.
        public static void Stop(GameObject target, bool includeChildren)
        {
            foreach (HashTweenMotion motion in target.GetComponents<HashTweenMotion>())
                motion.Stop();
            if (!includeChildren)
                return;
            Transform transform = target.transform;
            for (int i = 0; i < transform.childCount; ++i)
                Stop(transform.GetChild(i).gameObject, true);
        }

        static void Start(GameObject target, Hashtable args, TweenKind kind, PartialVector value)
        {
            HashTweenMotion motion = target.AddComponent<HashTweenMotion>();
            motion.m_Kind = kind;
            motion.m_Value = value;
            motion.m_IsLocal = args.ContainsKey("islocal") && (bool)args["islocal"];
            motion.m_HasSpeed = args.ContainsKey("speed") && !args.ContainsKey("time");
            motion.m_Time = motion.m_HasSpeed ? FloatArgument(args, "speed", 1f) : FloatArgument(args, "time", DefaultTime);
            motion.m_Delay = FloatArgument(args, "delay", 0f);
            motion.m_Ease = args.ContainsKey("easetype") ? (EaseType)Convert.ToInt32(args["easetype"]) : DefaultEase;
            motion.m_Loop = args.ContainsKey("looptype") ? (LoopType)Convert.ToInt32(args["looptype"]) : LoopType.none;
            motion.m_OnComplete = args["oncomplete"] as string;
            motion.m_OnCompleteTarget = args.ContainsKey("oncompletetarget") ? (GameObject)args["oncompletetarget"] : target;
            motion.m_OnCompleteParams = args["oncompleteparams"];
        }

        static float FloatArgument(Hashtable args, string name, float fallback)
        {
            return args.ContainsKey(name) ? Convert.ToSingle(args[name]) : fallback;
        }

        // The vector argument, or its "x", "y", "z" parts where given.
        static PartialVector Vector3Argument(Hashtable args, string name)
        {
            if (args.ContainsKey(name))
            {
                Vector3 whole = (Vector3)args[name];
                return new PartialVector(whole.x, whole.y, whole.z);
            }
            return new PartialVector(Part(args, "x"), Part(args, "y"), Part(args, "z"));
        }

        static float? Part(Hashtable args, string name)
        {
            return args.ContainsKey(name) ? (float?)Convert.ToSingle(args[name]) : null;
        }
    }

    enum TweenKind
    {
        MoveTo,
        MoveAdd,
        ScaleTo,
        RotateAdd,
        FadeTo,
        ShakePosition,
    }

    // A vector some of whose parts may be left out.
    struct PartialVector
    {
        public float? x;
        public float? y;
        public float? z;

        public PartialVector(float? x, float? y, float? z)
        {
            this.x = x;
            this.y = y;
            this.z = z;
        }

        // The given parts over those of basis.
        public Vector3 Over(Vector3 basis)
        {
            return new Vector3(x ?? basis.x, y ?? basis.y, z ?? basis.z);
        }

        // The given parts, 0 for the others.
        public Vector3 OrZero()
        {
            return new Vector3(x ?? 0f, y ?? 0f, z ?? 0f);
        }
    }
}
