using ZolvaEngine;
using ZolvaEngine.UI;

// Scrolls the view from a script: on frame 3 it sets the view to its right end horizontally and
// its bottom vertically, gives the content a velocity and stops it again; on frame 5 it logs
// where the view stands and how fast it moves.
public class ScrollDriver : MonoBehaviour
{
    public ScrollRect view;

    void Update()
    {
        if (Time.frameCount == 3)
        {
            view.horizontalNormalizedPosition = 1;
            view.verticalNormalizedPosition = 0;
            view.velocity = new Vector2(500, 500);
            view.StopMovement();
        }
        if (Time.frameCount == 5)
        {
            Vector2 at = view.normalizedPosition;
            Debug.Log("ScrollDriver: at (" + at.x.ToString("0.00") + ", " + at.y.ToString("0.00") + "), moving " + view.velocity.magnitude.ToString("0.00")
                      + ", inertia " + view.inertia + ", " + view.movementType);
        }
    }
}
