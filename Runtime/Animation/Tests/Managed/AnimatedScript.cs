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

namespace AnimationTests
{
    // Notes the state messages it receives, under its mark.
    public class LoggingStateBehaviour : StateMachineBehaviour
    {
        static System.Text.StringBuilder log = new System.Text.StringBuilder();
        public int mark;

        public static string Drain()
        {
            string text = log.ToString();
            log.Length = 0;
            return text;
        }

        public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
        {
            log.Append(mark + " enter " + layerIndex + (stateInfo.IsName("Base.A") ? " A" : "") + ";");
        }

        public override void OnStateMachineEnter(Animator animator, int stateMachinePathHash)
        {
            log.Append(mark + " machine " + stateMachinePathHash + ";");
        }
    }

    public class ThrowingStateBehaviour : StateMachineBehaviour
    {
        public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
        {
            throw new System.InvalidOperationException("state behaviour failed");
        }
    }

    // Deactivates its animator's game object, which unbinds the animator.
    public class DeactivatingStateBehaviour : StateMachineBehaviour
    {
        public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
        {
            animator.gameObject.SetActive(false);
        }
    }
}

namespace AnimationTests
{
    // Takes its animator's root motion: each move puts the object one unit further along x.
    public class RootMover : MonoBehaviour
    {
        static int moves;

        void OnAnimatorMove()
        {
            ++moves;
            transform.position = new Vector3(moves, 0, 0);
        }

        public static int Moves() { return moves; }
    }

    // Notes the move messages of its state.
    public class MovingStateBehaviour : StateMachineBehaviour
    {
        static int moves;

        public override void OnStateMove(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
        {
            ++moves;
        }

        public static int Moves() { return moves; }
    }

    // Notes the layers "OnAnimatorIK" reaches, in order, as the digits layer + 1, and where the
    // hips bone stood when the first call came.
    public class IKRecorder : MonoBehaviour
    {
        int layers;
        float hipsY = -1;

        void OnAnimatorIK(int layer)
        {
            if (layers == 0)
                hipsY = transform.Find("Hips").localPosition.y;
            layers = layers * 10 + layer + 1;
        }

        public int Layers() { return layers; }
        public int HipsHeightInHundredths() { return (int)System.Math.Round(hipsY * 100); }
    }
}
