#pragma warning disable 0169, 0414, 0649
using System.Collections.Generic;
using ZolvaEngine;

namespace SerializationFixtures
{
    // The tests' GUIStyle class: counts the hook the engine calls after filling a style from data.
    public class NotifiedStyle : GUIStyle
    {
        public int notified;

        void InternalOnAfterDeserialize()
        {
            ++notified;
        }
    }

    public class EngineBacked : MonoBehaviour
    {
        public AnimationCurve curve;
        public Gradient gradient;
        public RectOffset offset;
        public NotifiedStyle style;
        public int tail;

        // The keys are given out of order: the curve keeps them sorted.
        public static void Fill(EngineBacked b)
        {
            b.curve = new AnimationCurve(new Keyframe(1, 2, 0.5f, -0.5f), new Keyframe(0, 1));
            b.gradient = new Gradient();
            b.offset = new RectOffset();
            b.style = new NotifiedStyle();
            b.tail = 0x55;
        }
    }

    // Stores "offset" with another type and nothing of the other engine-backed fields.
    public class OffsetStoredAsInt : MonoBehaviour
    {
        public int offset;
        public int tail;
    }

    public class EngineBackedArrays : MonoBehaviour
    {
        public AnimationCurve[] curves;
        public List<Gradient> gradients;
        public RectOffset[] offsets;
        public List<NotifiedStyle> styles;

        public static void Fill(EngineBackedArrays b)
        {
            b.curves = new AnimationCurve[] { new AnimationCurve(new Keyframe(0, 3)), null };
            b.gradients = new List<Gradient> { new Gradient() };
            b.offsets = new RectOffset[] { new RectOffset(), new RectOffset() };
            b.styles = new List<NotifiedStyle> { new NotifiedStyle(), new NotifiedStyle(), new NotifiedStyle() };
        }
    }
}
