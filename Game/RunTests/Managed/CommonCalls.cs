using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using Object = ZolvaEngine.Object;
using ZolvaEngine;

namespace GameRunTests
{
    // Timers on an owner object ("TimerOwner") beside a second object ("TimerOther"); each fired
    // callback records its argument, in order. The singleton and loading calls act on the game's
    // own components.
    public static class CommonCalls
    {
        static GameObject s_Owner;
        static GameObject s_Other;
        static TimerController s_Timers;
        static readonly List<string> s_Fired = new List<string>();
        static bool s_Condition;

        public static void Create()
        {
            s_Owner = new GameObject("TimerOwner");
            s_Other = new GameObject("TimerOther");
            s_Timers = s_Owner.AddComponent<TimerController>();
            s_Fired.Clear();
            s_Condition = false;
        }

        public static void Destroy()
        {
            Object.DestroyImmediate(s_Owner);
            Object.DestroyImmediate(s_Other);
        }

        public static string Fired()
        {
            return string.Join(",", s_Fired.ToArray());
        }

        static void Record(object argument)
        {
            s_Fired.Add((string)argument);
        }

        static GameObject Target(bool other)
        {
            return other ? s_Other : s_Owner;
        }

        public static void AddDelayed(string name, float delay, bool onOther)
        {
            s_Timers.AddDelayed(Target(onOther), Record, name, delay);
        }

        // Fires when the shared condition is set.
        public static void AddConditional(string name, bool conditionOnOther)
        {
            s_Timers.AddConditional(s_Owner, Record, name, Target(conditionOnOther), argument => s_Condition, null);
        }

        public static void SetCondition(bool holds)
        {
            s_Condition = holds;
        }

        // A timer whose callback adds another one with no delay, named after it with a "+".
        public static void AddChained(string name)
        {
            s_Timers.AddDelayed(s_Owner, argument => {
                Record(argument);
                s_Timers.AddDelayed(s_Owner, Record, name + "+", 0f);
            }, name, 0f);
        }

        public static void RemoveTimersOf(bool other)
        {
            s_Timers.RemoveTimersOf(Target(other));
        }

        // "name:component" of the registered component, or the exception's class.
        public static string GetInstance(string typeName)
        {
            try
            {
                Component found = Singleton.GetInstance(typeName);
                return found.gameObject.name + ":" + found.GetType().Name;
            }
            catch (Exception e)
            {
                return e.GetType().FullName;
            }
        }

        public static bool SameInstance(string typeName)
        {
            return Singleton.GetInstance(typeName) == Singleton.GetInstance(typeName);
        }

        public static bool Contains(string typeName)
        {
            return Singleton.Contains(typeName);
        }

        public static void Remove(string typeName)
        {
            Singleton.Remove(typeName);
        }

        // The application quits, as the engine tells the holder's component.
        public static bool Quit()
        {
            GameObject holder = GameObject.Find(GameSettings.SingletonHolderName);
            Singleton component = holder.GetComponent<Singleton>();
            typeof(Singleton).GetMethod("OnApplicationQuit", BindingFlags.Instance | BindingFlags.NonPublic).Invoke(component, null);
            return Singleton.IsQuitting();
        }

        public static bool HolderExists()
        {
            return GameObject.Find(GameSettings.SingletonHolderName) != null;
        }

        // The loading coroutine, before it runs: "reset:<exception>" then whether it still moves
        // after being disposed.
        public static string LoadingCoroutine()
        {
            GameObject owner = new GameObject("LoadingProbe");
            IEnumerator coroutine = owner.AddComponent<Loading>().loadLevel();
            Object.DestroyImmediate(owner);
            string reset = "none";
            try
            {
                coroutine.Reset();
            }
            catch (Exception e)
            {
                reset = e.GetType().FullName;
            }
            ((IDisposable)coroutine).Dispose();
            return "reset:" + reset + " moves:" + (coroutine.MoveNext() ? "1" : "0");
        }
    }
}
