using System;
using System.Reflection;
using ZolvaEngine;

namespace AudioBindingsTests
{
    // Gives a clip the reader and position delegates a script-fed clip calls.
    public static class ScriptClips
    {
        public static int s_Reads;
        public static int s_LastLength;
        public static int s_LastPosition = -1;

        public static void Feed(AudioClip clip, float value, bool fail)
        {
            s_Reads = 0;
            s_LastLength = 0;
            s_LastPosition = -1;
            AudioClip.PCMReaderCallback reader = delegate(float[] data)
            {
                ++s_Reads;
                s_LastLength = data.Length;
                if (fail)
                    throw new InvalidOperationException("the reader failed");
                for (int index = 0; index < data.Length; ++index)
                    data[index] = value;
            };
            AudioClip.PCMSetPositionCallback positionSetter = delegate(int position)
            {
                s_LastPosition = position;
            };
            SetField(clip, "m_PCMReaderCallback", reader);
            SetField(clip, "m_PCMSetPositionCallback", positionSetter);
        }

        public static int Reads()
        {
            return s_Reads;
        }

        public static int LastLength()
        {
            return s_LastLength;
        }

        public static int LastPosition()
        {
            return s_LastPosition;
        }

        static void SetField(AudioClip clip, string name, object value)
        {
            typeof(AudioClip).GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).SetValue(clip, value);
        }
    }
}
