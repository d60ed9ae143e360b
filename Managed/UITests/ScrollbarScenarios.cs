using System.Reflection;
using ZolvaEngine;
using ZolvaEngine.EventSystems;
using ZolvaEngine.UI;

namespace UITests
{
    public static class ScrollbarScenarios
    {
        static readonly FieldInfo s_StoredValue = typeof(Scrollbar).GetField("m_Value", BindingFlags.Instance | BindingFlags.NonPublic);

        static string F(float value)
        {
            return ValueLog.F(value);
        }

        // The handle spans its anchors exactly, so its rect is the part of the track they give.
        public static void Configure(Scrollbar bar, RectTransform handle, int direction, float size, int steps)
        {
            handle.sizeDelta = Vector2.zero;
            bar.handleRect = handle;
            bar.direction = (Scrollbar.Direction)direction;
            bar.size = size;
            bar.numberOfSteps = steps;
        }

        // "stored read" after the set; the event, if it fired, is in the log.
        public static string SetValue(Scrollbar bar, float value)
        {
            bar.value = value;
            return F((float)s_StoredValue.GetValue(bar)) + " " + F(bar.value);
        }

        public static void SetSize(Scrollbar bar, float size)
        {
            bar.size = size;
        }

        public static void SetSteps(Scrollbar bar, int steps)
        {
            bar.numberOfSteps = steps;
        }

        public static string Read(Scrollbar bar)
        {
            return "value " + F(bar.value) + " size " + F(bar.size) + " steps " + bar.numberOfSteps + " step " + F(bar.stepSize) + " " +
                   bar.direction;
        }
    }
}
