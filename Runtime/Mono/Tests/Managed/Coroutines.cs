using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Text;
using ZolvaEngine;

namespace ScriptingTests
{
    // Coroutines, named calls and Invoke, recording what runs.
    public class CoroutineScript : MonoBehaviour
    {
        static StringBuilder log = new StringBuilder();
        public static bool invokeInUpdate;
        public static bool recordUpdates;
        public Coroutine lastStarted;

        public static void SetUpdateFlags(bool invoke, bool record)
        {
            invokeInUpdate = invoke;
            recordUpdates = record;
        }

        public static void Record(string text) { log.Append(text).Append(';'); }

        public static string Drain()
        {
            string text = log.ToString();
            log.Length = 0;
            return text;
        }

        void Update()
        {
            if (recordUpdates)
                Record("Update");
            if (invokeInUpdate)
            {
                invokeInUpdate = false;
                Invoke("Ping", 0f);
            }
        }

        void Ping() { Record("Ping"); }
        static void StaticPing() { Record("StaticPing"); }
        void NeedsValue(int value) { Record("NeedsValue " + value); }

        IEnumerator YieldValue(object value)
        {
            Record("A0");
            yield return value;
            Record("A1");
            yield return value;
            Record("A2");
        }

        IEnumerator Nested()
        {
            Record("A0");
            yield return StartCoroutine(Inner());
            Record("A1");
        }

        IEnumerator Inner()
        {
            Record("B0");
            yield return null;
            Record("B1");
        }

        IEnumerator EndsAtOnce()
        {
            Record("E0");
            yield break;
        }

        IEnumerator Throws()
        {
            Record("T0");
            yield return null;
            throw new InvalidOperationException("step failed");
        }

        IEnumerable NotAnEnumerator()
        {
            Record("N0");
            yield return null;
        }

        public void Announce(object value) { Record("Announce " + value); }
        void TakeFloat(float value) { Record("Float " + value.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
        void TakeLong(long value) { Record("Long " + value); }
        void TakeNothing() { Record("Nothing"); }
        void TakeTwo(int a, int b) { Record("Two"); }

        public static object MakeYield(int kind)
        {
            switch (kind)
            {
                case 0: return null;
                case 1: return new WaitForSeconds(0f);
                case 2: return new WaitForSeconds(0.25f);
                case 3: return new WaitForEndOfFrame();
                case 4: return new WaitForFixedUpdate();
                default: return 5;
            }
        }

        public static object MakeArgument(int kind)
        {
            switch (kind)
            {
                case 0: return 3;
                case 1: return 2.5;
                case 2: return "x";
                default: return 7;
            }
        }

        // The managed API, as scripts call it.
        public void StartValue(object value) { lastStarted = StartCoroutine(YieldValue(value)); }
        public void StartNamed(object value) { lastStarted = StartCoroutine("YieldValue", value); }
        public void StopNamed(string name) { StopCoroutine(name); }
        public void StopLast() { StopCoroutine(lastStarted); }

        public string CatchStartNull()
        {
            try
            {
                StartCoroutine((IEnumerator)null);
                return "no exception";
            }
            catch (NullReferenceException e)
            {
                return e.Message;
            }
        }

        IEnumerator kept;

        public void StartKept() { kept = YieldValue(5); StartCoroutine(kept); }
        public void StopKept() { StopCoroutine(kept); }

        public string CatchStartAndStop()
        {
            string result = "";
            try
            {
                StartCoroutine(YieldValue(5));
            }
            catch (ArgumentException e)
            {
                result += e.Message + ";";
            }
            try
            {
                StopCoroutine(YieldValue(5));
            }
            catch (ArgumentException e)
            {
                result += e.Message + ";";
            }
            return result;
        }

        public string CatchStopLast()
        {
            try
            {
                StopCoroutine(lastStarted);
                return "no exception";
            }
            catch (NullReferenceException e)
            {
                return e.Message;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void InvokeRepeatingForTest(MonoBehaviour self, string name, float time, float repeatRate);

        public string CatchInvokeRepeating(float repeatRate)
        {
            try
            {
                InvokeRepeatingForTest(this, "Ping", 0f, repeatRate);
                return "no exception";
            }
            catch (ZolvaException e)
            {
                return e.Message;
            }
        }
    }
}
