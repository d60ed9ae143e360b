using ZolvaEngine;

// A hostile handler that the animation callbacks without a message of their own reach: a clip's
// event "Beat" (from the legacy animation component or from an animator), and the state messages
// a StateRelay of the animator's controller passes on from inside them.
public class HostileAnimated : Hostile
{
    void Beat() { Hear("Beat", null); }

    public void HearState(string message) { Hear(message, null); }
}

// Attached to the states of a controller: passes each state message on to the HostileAnimated of
// the animator's game object, which then acts inside the message.
public class StateRelay : StateMachineBehaviour
{
    static void Pass(Animator animator, string message)
    {
        HostileAnimated hostile = animator != null ? animator.GetComponent<HostileAnimated>() : null;
        if (hostile != null)
            hostile.HearState(message);
    }

    public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) { Pass(animator, "OnStateEnter"); }
    public override void OnStateUpdate(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) { Pass(animator, "OnStateUpdate"); }
    public override void OnStateExit(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) { Pass(animator, "OnStateExit"); }
    public override void OnStateMove(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) { Pass(animator, "OnStateMove"); }
    public override void OnStateIK(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) { Pass(animator, "OnStateIK"); }
}
