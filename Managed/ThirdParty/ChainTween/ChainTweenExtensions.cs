using System;
using ZolvaEngine;

namespace ChainTweenKit
{
    // The kit's tweens of a transform. Shakes swing the transform vibrato times over their duration
    // in directions that turn by half a turn, give or take up to half the randomness (degrees), with
    // an amplitude that dies away from the strength; they end where they started. The swings come
    // from one seeded sequence, so a run repeats exactly.
    public static class ChainTweenExtensions
    {
        const int k_ShakeSeed = 12345;
        static readonly System.Random s_ShakeRandom = new System.Random(k_ShakeSeed);

        public static ChainTween TweenLocalMove(this Transform transform, Vector3 to, float duration, bool snapping = false)
        {
            Vector3 from = Vector3.zero;
            ChainTween tween = null;
            tween = new ChainTween(transform, duration, target => from = target.localPosition, (target, t) => {
                Vector3 position = from + (to - from) * tween.Eased(t);
                target.localPosition = snapping ? new Vector3(Mathf.Round(position.x), Mathf.Round(position.y), Mathf.Round(position.z)) : position;
            });
            return tween;
        }

        public static ChainTween TweenScale(this Transform transform, float to, float duration)
        {
            return TweenScale(transform, new Vector3(to, to, to), duration);
        }

        public static ChainTween TweenScale(this Transform transform, Vector3 to, float duration)
        {
            Vector3 from = Vector3.zero;
            ChainTween tween = null;
            tween = new ChainTween(transform, duration, target => from = target.localScale,
                                   (target, t) => target.localScale = from + (to - from) * tween.Eased(t));
            return tween;
        }

        public static ChainTween ShakeRotation(this Transform transform, float duration, float strength, int vibrato, float randomness)
        {
            Vector3 from = Vector3.zero;
            Vector3[] swings = Swings(strength, vibrato, randomness);
            return new ChainTween(transform, duration, target => from = target.localEulerAngles,
                                  (target, t) => target.localRotation = Quaternion.Euler(from + SwingAt(swings, t)));
        }

        public static ChainTween ShakePosition(this Transform transform, float duration, float strength, int vibrato, float randomness)
        {
            Vector3 from = Vector3.zero;
            Vector3[] swings = Swings(strength, vibrato, randomness);
            return new ChainTween(transform, duration, target => from = target.localPosition,
                                  (target, t) => target.localPosition = from + SwingAt(swings, t));
        }

        // The offsets at the ends of the swings, rest last.
        static Vector3[] Swings(float strength, int vibrato, float randomness)
        {
            int count = Math.Max(1, vibrato);
            Vector3[] swings = new Vector3[count + 1];
            double angle = s_ShakeRandom.NextDouble() * 2 * Math.PI;
            for (int i = 0; i < count; ++i)
            {
                float amplitude = strength * (count - i) / count;
                swings[i] = new Vector3((float)Math.Cos(angle), (float)Math.Sin(angle), (float)Math.Cos(angle + 1)) * amplitude;
                angle += Math.PI + (s_ShakeRandom.NextDouble() - 0.5) * randomness * Math.PI / 180;
            }
            swings[count] = Vector3.zero;
            return swings;
        }

        // Straight from swing to swing, from rest.
        static Vector3 SwingAt(Vector3[] swings, float t)
        {
            float position = t * swings.Length;
            int index = Math.Min((int)position, swings.Length - 1);
            Vector3 previous = index == 0 ? Vector3.zero : swings[index - 1];
            return previous + (swings[index] - previous) * (position - index);
        }
    }
}
