using ChainTweenKit;
using ZolvaEngine;

// A full panel that slides in from one side to the middle and back out to that side; it starts
// off screen on every show, even when it is already in.
public static class SlidingPanel
{
    const float k_Duration = 0.5f;
    // The kit's in-out cubic.
    const Ease k_ShowEase = (Ease)10;

    public static void Show(Transform panel, float offScreenX)
    {
        panel.localPosition = new Vector3(offScreenX, 0f, 0f);
        panel.TweenLocalMove(Vector3.zero, k_Duration).SetEase(k_ShowEase);
    }

    public static void Hide(Transform panel, float offScreenX)
    {
        panel.TweenLocalMove(new Vector3(offScreenX, 0f, 0f), k_Duration);
    }
}
