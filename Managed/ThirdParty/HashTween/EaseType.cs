using System;

namespace HashTweenKit
{
    // The kit's easing curves. The numbers are the kit's interface: callers pass them as integers.
    public enum EaseType
    {
        easeInQuad = 0,
        easeOutQuad = 1,
        easeInOutQuad = 2,
        easeInCubic = 3,
        easeOutCubic = 4,
        easeInOutCubic = 5,
        easeInQuart = 6,
        easeOutQuart = 7,
        easeInOutQuart = 8,
        easeInQuint = 9,
        easeOutQuint = 10,
        easeInOutQuint = 11,
        easeInSine = 12,
        easeOutSine = 13,
        easeInOutSine = 14,
        easeInExpo = 15,
        easeOutExpo = 16,
        easeInOutExpo = 17,
        easeInCirc = 18,
        easeOutCirc = 19,
        easeInOutCirc = 20,
        linear = 21,
        spring = 22,
        easeInBounce = 23,
        easeInBack = 24,
        easeOutBack = 25,
        easeInOutBack = 26,
        easeOutBounce = 27,
        easeOutElastic = 28,
    }

    // What a tween does at the end of its time: stop, start over, or run back the way it came.
    public enum LoopType
    {
        none = 0,
        loop = 1,
        pingPong = 2,
    }

    // Progress through a curve: t runs from 0 to 1, and the answer is 0 at t = 0 and 1 at t = 1
    // (spring, back, bounce and elastic overshoot or turn back in between).
    public static class Easing
    {
        const float k_BackOvershoot = 1.70158f;

        public static float Evaluate(EaseType ease, float t)
        {
            switch (ease)
            {
                case EaseType.easeInQuad: return t * t;
                case EaseType.easeOutQuad: return 1f - (1f - t) * (1f - t);
                case EaseType.easeInOutQuad: return InOut(t, 2);
                case EaseType.easeInCubic: return t * t * t;
                case EaseType.easeOutCubic: return 1f - Power(1f - t, 3);
                case EaseType.easeInOutCubic: return InOut(t, 3);
                case EaseType.easeInQuart: return Power(t, 4);
                case EaseType.easeOutQuart: return 1f - Power(1f - t, 4);
                case EaseType.easeInOutQuart: return InOut(t, 4);
                case EaseType.easeInQuint: return Power(t, 5);
                case EaseType.easeOutQuint: return 1f - Power(1f - t, 5);
                case EaseType.easeInOutQuint: return InOut(t, 5);
                case EaseType.easeInSine: return 1f - (float)Math.Cos(t * Math.PI / 2);
                case EaseType.easeOutSine: return (float)Math.Sin(t * Math.PI / 2);
                case EaseType.easeInOutSine: return (float)(0.5 - 0.5 * Math.Cos(t * Math.PI));
                case EaseType.easeInExpo: return t <= 0f ? 0f : (float)Math.Pow(2, 10 * (t - 1));
                case EaseType.easeOutExpo: return t >= 1f ? 1f : 1f - (float)Math.Pow(2, -10 * t);
                case EaseType.easeInOutExpo:
                    if (t <= 0f || t >= 1f)
                        return t <= 0f ? 0f : 1f;
                    return t < 0.5f ? (float)Math.Pow(2, 20 * t - 10) / 2 : (2f - (float)Math.Pow(2, -20 * t + 10)) / 2;
                case EaseType.easeInCirc: return 1f - (float)Math.Sqrt(1 - t * t);
                case EaseType.easeOutCirc: return (float)Math.Sqrt(1 - (t - 1) * (t - 1));
                case EaseType.easeInOutCirc:
                    return t < 0.5f ? (1f - (float)Math.Sqrt(1 - 4 * t * t)) / 2 : ((float)Math.Sqrt(1 - (2 * t - 2) * (2 * t - 2)) + 1) / 2;
                case EaseType.linear: return t;
                case EaseType.spring:
                    return t >= 1f ? 1f : 1f - (float)(Math.Cos(t * Math.PI * 4.5) * Math.Pow(1 - t, 2.2));
                case EaseType.easeInBounce: return 1f - OutBounce(1f - t);
                case EaseType.easeInBack: return t * t * ((k_BackOvershoot + 1) * t - k_BackOvershoot);
                case EaseType.easeOutBack:
                    {
                        float u = t - 1f;
                        return 1f + u * u * ((k_BackOvershoot + 1) * u + k_BackOvershoot);
                    }
                case EaseType.easeInOutBack:
                    return t < 0.5f ? Evaluate(EaseType.easeInBack, 2 * t) / 2 : 0.5f + Evaluate(EaseType.easeOutBack, 2 * t - 1) / 2;
                case EaseType.easeOutBounce: return OutBounce(t);
                case EaseType.easeOutElastic:
                    if (t <= 0f || t >= 1f)
                        return t <= 0f ? 0f : 1f;
                    return (float)(Math.Pow(2, -10 * t) * Math.Sin((t * 10 - 0.75) * (2 * Math.PI / 3)) + 1);
            }
            return t;
        }

        static float Power(float value, int exponent)
        {
            float result = 1f;
            for (int i = 0; i < exponent; ++i)
                result *= value;
            return result;
        }

        // The in curve on the first half and the out curve on the second.
        static float InOut(float t, int exponent)
        {
            return t < 0.5f ? Power(2 * t, exponent) / 2 : 1f - Power(2 - 2 * t, exponent) / 2;
        }

        static float OutBounce(float t)
        {
            const float n = 7.5625f;
            const float d = 2.75f;
            if (t < 1 / d)
                return n * t * t;
            if (t < 2 / d)
                return n * (t -= 1.5f / d) * t + 0.75f;
            if (t < 2.5f / d)
                return n * (t -= 2.25f / d) * t + 0.9375f;
            return n * (t -= 2.625f / d) * t + 0.984375f;
        }
    }
}
