using System.Globalization;
using ZolvaEngine;

// Sets the trigger Go (and one the controller lacks) in frame 20's Update and logs where the
// animator put the body in every LateUpdate.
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

    void LateUpdate()
    {
        float x = transform.GetChild(0).localPosition.x;
        Debug.Log("Mover: frame " + frame + " x " + x.ToString("F3", CultureInfo.InvariantCulture));
    }
}
