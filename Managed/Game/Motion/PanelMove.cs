using ChainTweenKit;
using ZolvaEngine;

// One element of a panel motion: the child it moves (found by name under the motion's own
// transform), where it goes on show and on hide, and how long each move takes.
public struct PanelMove
{
    public string Child;
    public Vector3 Shown;
    public Vector3 Hidden;
    public float Duration;

    public PanelMove(string child, Vector3 shown, Vector3 hidden, float duration)
    {
        Child = child;
        Shown = shown;
        Hidden = hidden;
        Duration = duration;
    }

    // The local-move tweens of every element, started together, to the shown or the hidden place.
    public static void Run(PanelMove[] moves, Transform panel, bool show, bool byChildLookup)
    {
        foreach (PanelMove move in moves)
        {
            Transform child = byChildLookup ? panel.FindChild(move.Child) : panel.Find(move.Child);
            child.TweenLocalMove(show ? move.Shown : move.Hidden, move.Duration);
        }
    }
}
