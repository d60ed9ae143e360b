using System;
using ZolvaEngine;

namespace AudioBindingsTests
{
    // Halves every sample it is given.
    public class HalvingFilter : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            ScriptFilters.s_Calls++;
            ScriptFilters.s_LastLength = data.Length;
            ScriptFilters.s_LastChannels = channels;
            for (int index = 0; index < data.Length; ++index)
                data[index] *= 0.5f;
        }
    }

    // Fails on every block after scribbling over it.
    public class ThrowingFilter : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int index = 0; index < data.Length; ++index)
                data[index] = 0.9f;
            throw new InvalidOperationException("the filter failed");
        }
    }

    // Makes a constant signal: played by a source without a clip it is the source's sound.
    public class ConstantFilter : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int index = 0; index < data.Length; ++index)
                data[index] = 0.125f;
        }
    }

    public static class ScriptFilters
    {
        public static int s_Calls;
        public static int s_LastLength;
        public static int s_LastChannels;

        public static void Reset()
        {
            s_Calls = 0;
            s_LastLength = 0;
            s_LastChannels = 0;
        }

        public static int Calls()
        {
            return s_Calls;
        }

        public static int LastLength()
        {
            return s_LastLength;
        }

        public static int LastChannels()
        {
            return s_LastChannels;
        }
    }
}
