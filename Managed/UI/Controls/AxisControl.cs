using ZolvaEngine.EventSystems;

namespace ZolvaEngine.UI
{
    // What the scrollbar and the slider share as controls laid along one axis, possibly reversed:
    // a navigation move along that axis steps the value instead of leaving the control, and
    // changing direction may flip the control's own layout to match.
    internal static class AxisControl
    {
        // Under automatic navigation a control never navigates away along its own axis.
        internal static bool KeepsMovesAlong(Selectable control, bool controlVertical, bool moveVertical)
        {
            return control.navigation.mode == Navigation.Mode.Automatic && controlVertical == moveVertical;
        }

        // The sign of the value step a move makes (+1 towards the maximum), or 0 when the move is
        // the selectable's navigation: on an inactive or non-interactable control, across the axis,
        // or towards a selectable beyond the control.
        internal static int StepForMove(Selectable control, MoveDirection direction, bool vertical, bool reversed)
        {
            if (!control.IsActive() || !control.IsInteractable())
                return 0;
            int towardsMax;
            switch (direction)
            {
                case MoveDirection.Left:
                    if (vertical || control.FindSelectableOnLeft() != null)
                        return 0;
                    towardsMax = -1;
                    break;
                case MoveDirection.Right:
                    if (vertical || control.FindSelectableOnRight() != null)
                        return 0;
                    towardsMax = 1;
                    break;
                case MoveDirection.Up:
                    if (!vertical || control.FindSelectableOnUp() != null)
                        return 0;
                    towardsMax = 1;
                    break;
                case MoveDirection.Down:
                    if (!vertical || control.FindSelectableOnDown() != null)
                        return 0;
                    towardsMax = -1;
                    break;
                default:
                    return 0;
            }
            return reversed ? -towardsMax : towardsMax;
        }

        // After a change of direction: the axes swapped when the axis changed, then the layout
        // mirrored along the new axis when the reverse flag changed; positions are kept.
        internal static void FlipLayout(Component control, bool oldVertical, bool oldReversed, bool vertical, bool reversed)
        {
            RectTransform rect = control.transform as RectTransform;
            if (oldVertical != vertical)
                RectTransformUtility.FlipLayoutAxes(rect, true, true);
            if (oldReversed != reversed)
                RectTransformUtility.FlipLayoutOnAxis(rect, vertical ? 1 : 0, true, true);
        }
    }
}
