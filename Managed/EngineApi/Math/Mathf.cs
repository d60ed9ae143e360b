using System;

namespace ZolvaEngineInternal
{
    // The float limits Mathf builds its constant from; set before Mathf reads them.
    public static class MathfInternal
    {
        public static readonly float FloatMinNormal = 1.17549435E-38f;
        public static readonly float FloatMinDenormal = float.Epsilon;
        public static readonly bool IsFlushToZeroEnabled = false;
    }
}

namespace ZolvaEngine
{
    // Scalar maths on 32-bit floats. The order of every sum and product is fixed, so scripts get the
    // same bits as the engine's C++ float code; only the transcendental functions widen to 64 bits and
    // round back.
    public static class Mathf
    {
        public static readonly float Epsilon = ZolvaEngineInternal.MathfInternal.IsFlushToZeroEnabled
            ? ZolvaEngineInternal.MathfInternal.FloatMinNormal
            : ZolvaEngineInternal.MathfInternal.FloatMinDenormal;

        public static float Sin(float f)
        {
            return (float)Math.Sin(f);
        }

        public static float Cos(float f)
        {
            return (float)Math.Cos(f);
        }

        public static float Asin(float f)
        {
            return (float)Math.Asin(f);
        }

        public static float Atan2(float y, float x)
        {
            return (float)Math.Atan2(y, x);
        }

        public static float Sqrt(float f)
        {
            // A correctly rounded double square root rounds to the correctly rounded float one.
            return (float)Math.Sqrt(f);
        }

        public static float Abs(float f)
        {
            return Math.Abs(f);
        }

        public static float Min(float a, float b)
        {
            return a < b ? a : b;
        }

        public static float Min(params float[] values)
        {
            int length = values.Length;
            if (length == 0)
                return 0f;
            float result = values[0];
            for (int i = 1; i < length; ++i)
            {
                if (values[i] < result)
                    result = values[i];
            }
            return result;
        }

        public static int Min(int a, int b)
        {
            return a < b ? a : b;
        }

        public static float Max(float a, float b)
        {
            return a > b ? a : b;
        }

        public static int Max(int a, int b)
        {
            return a > b ? a : b;
        }

        public static float Pow(float f, float p)
        {
            return (float)Math.Pow(f, p);
        }

        public static float Log(float f, float p)
        {
            float result = (float)(Math.Log(f) / Math.Log(p));
            // -0 from a negative base reads as plain 0.
            return result == 0f ? 0f : result;
        }

        public static float Ceil(float f)
        {
            return (float)Math.Ceiling(f);
        }

        public static float Floor(float f)
        {
            return (float)Math.Floor(f);
        }

        public static float Round(float f)
        {
            return (float)Math.Round(f, MidpointRounding.AwayFromZero);
        }

        public static int CeilToInt(float f)
        {
            return SaturatingToInt(Math.Ceiling(f));
        }

        public static int FloorToInt(float f)
        {
            return SaturatingToInt(Math.Floor(f));
        }

        public static int RoundToInt(float f)
        {
            return SaturatingToInt(Math.Round(f, MidpointRounding.AwayFromZero));
        }

        // A plain cast leaves out-of-range values and NaN to the processor; scripts get the nearest
        // integer and 0 instead.
        static int SaturatingToInt(double whole)
        {
            if (double.IsNaN(whole))
                return 0;
            if (whole >= 2147483647.0)
                return int.MaxValue;
            if (whole <= -2147483648.0)
                return int.MinValue;
            return (int)whole;
        }

        public static float Sign(float f)
        {
            return f >= 0f ? 1f : -1f;
        }

        public static float Clamp(float value, float min, float max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        public static int Clamp(int value, int min, int max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        public static float Clamp01(float value)
        {
            if (value > 1f)
                return 1f;
            if (value < 0f)
                return 0f;
            return value;
        }

        public static float Lerp(float a, float b, float t)
        {
            return a + (b - a) * Clamp01(t);
        }

        public static float LerpAngle(float a, float b, float t)
        {
            return a + DeltaAngle(a, b) * Clamp01(t);
        }

        public static bool Approximately(float a, float b)
        {
            return Abs(b - a) < Max(1E-06f * Max(Abs(a), Abs(b)), Epsilon * 8f);
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, float.PositiveInfinity, Time.deltaTime);
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
        {
            smoothTime = Max(0.0001f, smoothTime);
            float omega = 2f / smoothTime;
            float x = omega * deltaTime;
            float exp = SmoothDampDecay(x);
            float maxChange = maxSpeed * smoothTime;
            float change = Clamp(current - target, -maxChange, maxChange);
            float temp = (currentVelocity + omega * change) * deltaTime;
            float output = (current - change) + exp * (change + temp);
            if ((target - current > 0f) == (output > target))
            {
                currentVelocity = (target - target) / deltaTime;
                return target;
            }
            currentVelocity = exp * (currentVelocity - omega * temp);
            return output;
        }

        // The critically damped spring's decay over one step, as a polynomial approximation of e^-x.
        internal static float SmoothDampDecay(float x)
        {
            return 1f / (((1f + x) + x * (x * 0.48f)) + x * (x * (x * 0.235f)));
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDampAngle(current, target, ref currentVelocity, smoothTime, float.PositiveInfinity, Time.deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
        {
            return SmoothDamp(current, current + DeltaAngle(current, target), ref currentVelocity, smoothTime, maxSpeed, deltaTime);
        }

        public static float Repeat(float t, float length)
        {
            return t - Floor(t / length) * length;
        }

        public static float InverseLerp(float a, float b, float value)
        {
            if (a < b)
            {
                if (value < a)
                    return 0f;
                if (value > b)
                    return 1f;
                return (value - a) / (b - a);
            }
            if (a > b)
            {
                if (value < b)
                    return 1f;
                if (value > a)
                    return 0f;
                return 1f - (value - b) / (a - b);
            }
            return 0f;
        }

        public static float DeltaAngle(float current, float target)
        {
            float delta = Repeat(target - current, 360f);
            if (delta > 180f)
                delta -= 360f;
            return delta;
        }
    }
}
