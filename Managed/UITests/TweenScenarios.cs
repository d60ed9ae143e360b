using ZolvaEngine;
using ZolvaEngine.UI.CoroutineTween;

namespace UITests
{
    public static class TweenScenarios
    {
        // One step of a colour tween at the given progress, as "RGBA(...)"; "-" without a target.
        public static string ColorStep(int mode, float progress, float r0, float g0, float b0, float a0, float r1, float g1, float b1, float a1)
        {
            string seen = "-";
            var tween = new ColorTween
            {
                startColor = new Color(r0, g0, b0, a0),
                targetColor = new Color(r1, g1, b1, a1),
                tweenMode = (ColorTween.ColorTweenMode)mode
            };
            tween.AddOnChangedCallback(c => seen = c.ToString());
            tween.TweenValue(progress);
            return seen;
        }

        public static string StepWithoutTarget()
        {
            var tween = new ColorTween { startColor = Color.white, targetColor = Color.black };
            tween.TweenValue(0.5f);
            return tween.ValidTarget() + " " + tween.GetDuration() + " " + tween.GetIgnoreTimescale();
        }

        public static void Start(TweenHost host, string label, float seconds, bool unscaled, bool hasTarget)
        {
            host.runner.Init(host);
            host.runner.StartTween(new LoggedTween { label = label, seconds = seconds, unscaled = unscaled, hasTarget = hasTarget });
        }

        public static void StartWithoutHost(float seconds)
        {
            var runner = new TweenRunner<LoggedTween>();
            runner.StartTween(new LoggedTween { label = "orphan", seconds = seconds, hasTarget = true });
        }
    }
}
