using ZolvaEngine;

// On its first frame, names the controller its animator plays and sets and resets triggers by
// name, an unknown one among them.
public class RigProbe : MonoBehaviour
{
    void Start()
    {
        Animator animator = GetComponent<Animator>();
        RuntimeAnimatorController controller = animator.runtimeAnimatorController;
        Debug.Log("RigProbe: controller " + (controller == null ? "none" : controller.name));
        animator.SetTrigger("Go");
        animator.SetTrigger("Flag");
        animator.SetTrigger("Speed");
        animator.SetTrigger("Nothing");
        animator.ResetTrigger("Go");
        Debug.Log("RigProbe: hash of Go " + Animator.StringToHash("Go"));
        Debug.Log("RigProbe: triggers done");
    }
}
