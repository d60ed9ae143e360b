using System.Globalization;
using ZolvaEngine;

// Sets the trigger Go (and one the controller lacks) in frame 20's Update, logs where the animator
// put the body in every LateUpdate and when the Moved clip's event reaches it.
public class TriggerDriver : MonoBehaviour
{
    int frame;

    void Update()
    {
        frame++;
        if (frame == 20)
        {
            Animator animator = GetComponent<Animator>();
            animator.SetTrigger("Go");
            animator.SetTrigger("Unknown");
        }
    }

    // An event of the Moved clip, half a second into it.
    void Reached()
    {
        Debug.Log("Mover: reached in frame " + frame);
    }

    void LateUpdate()
    {
        float x = transform.GetChild(0).localPosition.x;
        Debug.Log("Mover: frame " + frame + " x " + x.ToString("F3", CultureInfo.InvariantCulture));
    }
}
