using ZolvaEngine;

namespace AnimationTests
{
    // Script fields an animator binds: a float, a bool, a reference to an engine object and one
    // to another behaviour.
    public class AnimatedScript : MonoBehaviour
    {
        public float weight;
        public bool lit;
        public Sprite icon;
        public EventReceiver partner;
    }
}

namespace AnimationTests
{
    // Sets and resets its animator's triggers by name, for the engine-side tests.
    public class TriggerScript : MonoBehaviour
    {
        public void FireGo() { GetComponent<Animator>().SetTrigger("Go"); }
        public void ResetGo() { GetComponent<Animator>().ResetTrigger("Go"); }
        public void FireFlag() { GetComponent<Animator>().SetTrigger("Flag"); }
        public void FireSpeed() { GetComponent<Animator>().SetTrigger("Speed"); }
        public void FireUnknown() { GetComponent<Animator>().SetTrigger("Nothing"); }
        public int ControllerID()
        {
            RuntimeAnimatorController controller = GetComponent<Animator>().runtimeAnimatorController;
            return controller == null ? 0 : controller.GetInstanceID();
        }
        public static int HashOfAbc() { return Animator.StringToHash("abc"); }
    }
}

namespace AnimationTests
{
    // State behaviours: one cloned per animator, one shared by all.
    public class OwnStateBehaviour : StateMachineBehaviour
    {
    }

    [SharedBetweenAnimators]
    public class SharedStateBehaviour : StateMachineBehaviour
    {
    }
}
