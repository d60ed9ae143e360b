using System.Globalization;
using ZolvaEngine;

// Counts the frames and sets the trigger Go on both animators (and one their controller lacks) in
// frame 20's Update.
public class TriggerDriver : MonoBehaviour
{
    public Animator mover;
    public Animator twin;

    public static int Frame;

    void Update()
    {
        Frame++;
        if (Frame == 20)
        {
            mover.SetTrigger("Go");
            mover.SetTrigger("Unknown");
            twin.SetTrigger("Go");
        }
    }
}

// Logs where each animator put its body, and the body's sprite, in every LateUpdate.
public class BodyLogger : MonoBehaviour
{
    public SpriteRenderer mover;
    public SpriteRenderer twin;

    void LateUpdate()
    {
        Log("Mover", mover);
        Log("Twin", twin);
    }

    static void Log(string animator, SpriteRenderer body)
    {
        Vector3 position = body.transform.localPosition;
        Debug.Log(animator + ": frame " + TriggerDriver.Frame + " x " + position.x.ToString("F3", CultureInfo.InvariantCulture) +
                  " y " + position.y.ToString("F3", CultureInfo.InvariantCulture) + " " + body.sprite.name);
    }
}

// Receives the Moved clip's event, half a second into it.
public class ArrivalLogger : MonoBehaviour
{
    void Reached()
    {
        Debug.Log("Mover: reached in frame " + TriggerDriver.Frame);
    }
}

// Attached to a state: logs the animator entering and leaving it.
public class StateLogger : StateMachineBehaviour
{
    public string label;

    public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
    {
        Log(animator, stateInfo, "entered");
    }

    public override void OnStateExit(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
    {
        Log(animator, stateInfo, "exited");
    }

    void Log(Animator animator, AnimatorStateInfo stateInfo, string what)
    {
        string state = stateInfo.IsName(label) ? label : "another state than " + label;
        Debug.Log(animator.gameObject.name + ": " + what + " " + state + " in frame " + TriggerDriver.Frame);
    }
}
