using ZolvaEngine;

namespace AnimationTests
{
    // What a careless script may do to a game object from inside a callback, by the name the tests
    // arm it with; TScript is the hostile script the "disable", "removeScript" and "addScript"
    // actions mean. An action not named here does nothing.
    public static class CarelessActions
    {
        public static void Apply<TScript>(string action, GameObject target) where TScript : MonoBehaviour
        {
            switch (action)
            {
            case "destroyImmediate":
                Object.DestroyImmediate(target);
                break;
            case "destroy":
                Object.Destroy(target);
                break;
            case "deactivate":
                target.SetActive(false);
                break;
            case "disableAnimator":
                target.GetComponent<Animator>().enabled = false;
                break;
            case "removeAnimator":
                Object.DestroyImmediate(target.GetComponent<Animator>());
                break;
            case "addAnimator":
                if (target.GetComponent<Animator>() == null)
                    target.AddComponent<Animator>();
                break;
            case "disable":
                target.GetComponent<TScript>().enabled = false;
                break;
            case "removeScript":
                Object.DestroyImmediate(target.GetComponent<TScript>());
                break;
            case "addScript":
                target.AddComponent<TScript>();
                break;
            }
        }
    }
}

namespace AnimationTests
{
    // Notes the animator messages it receives as "<message> <name>" and, the first times one
    // arrives after Arm, does what a careless script may do from inside it: to itself ("self") or
    // to the game object of that name.
    public class HostileAnimatorScript : EventReceiver
    {
        static string armedMessage = "";
        static string armedAction = "";
        static string armedTarget = "";
        static int times;

        public static void Arm(string message, string action, string target, int count)
        {
            armedMessage = message;
            armedAction = action;
            armedTarget = target;
            times = count;
        }

        void OnAnimatorMove() { Act("move"); }
        void OnAnimatorIK(int layer) { Act("ik"); }

        void Act(string message)
        {
            Note(message + " " + name);
            if (message != armedMessage || times == 0)
                return;
            --times;
            GameObject target = armedTarget == "self" ? gameObject : GameObject.Find(armedTarget);
            if (target == null)
                return;
            CarelessActions.Apply<HostileAnimatorScript>(armedAction, target);
        }
    }
}

namespace AnimationTests
{
    // A state machine behaviour that notes "machine <animator's name>" for each OnStateMachineEnter
    // and, the first times one arrives after Arm, does what a careless script may do from inside
    // it: to its own animator's game object ("self") or to the game object of that name.
    public class HostileStateMachineBehaviour : StateMachineBehaviour
    {
        static System.Text.StringBuilder log = new System.Text.StringBuilder();
        static string armedAction = "";
        static string armedTarget = "";
        static int times;

        public static void Arm(string action, string target, int count)
        {
            armedAction = action;
            armedTarget = target;
            times = count;
        }

        public static string Drain()
        {
            string text = log.ToString();
            log.Length = 0;
            return text;
        }

        public override void OnStateMachineEnter(Animator animator, int stateMachinePathHash)
        {
            log.Append("machine " + animator.name + ";");
            if (times == 0)
                return;
            --times;
            GameObject target = armedTarget == "self" ? animator.gameObject : GameObject.Find(armedTarget);
            if (target == null)
                return;
            CarelessActions.Apply<HostileAnimatorScript>(armedAction, target);
        }
    }
}

namespace AnimationTests
{
    // Notes "beat <name>" for each call of the event method Wreck and, the first times one arrives
    // after Arm, does what a careless script may do from inside it: to its own game object ("self")
    // or to the game object of that name.
    public class HostileEventReceiver : EventReceiver
    {
        static string armedAction = "";
        static string armedTarget = "";
        static int times;

        public static void Arm(string action, string target, int count)
        {
            armedAction = action;
            armedTarget = target;
            times = count;
        }

        public void Wreck()
        {
            Note("beat " + name);
            if (times == 0)
                return;
            --times;
            GameObject target = armedTarget == "self" ? gameObject : GameObject.Find(armedTarget);
            if (target == null)
                return;
            CarelessActions.Apply<HostileEventReceiver>(armedAction, target);
        }
    }
}

namespace AnimationTests
{
    // A state machine behaviour whose copy does at the moment armed, the first times after Arm
    // (noting the moment), what a careless script may do: to the game object of the name given,
    // which may be that of the copy's own animator. "awake" is when the animator binds and makes the
    // copy; "disable" and "destroy" are when it unbinds and destroys it.
    public class HostileCopyStateBehaviour : StateMachineBehaviour
    {
        static System.Text.StringBuilder log = new System.Text.StringBuilder();
        static string armedAction = "";
        static string armedTarget = "";
        static string armedMoment = "";
        static int times;

        public static void Arm(string action, string target, int count, string moment)
        {
            armedAction = action;
            armedTarget = target;
            times = count;
            armedMoment = moment;
        }

        public static string Drain()
        {
            string text = log.ToString();
            log.Length = 0;
            return text;
        }

        void Awake()
        {
            Act("awake");
        }

        void OnDisable()
        {
            Act("disable");
        }

        void OnDestroy()
        {
            Act("destroy");
        }

        void Act(string moment)
        {
            if (times == 0 || moment != armedMoment)
                return;
            --times;
            log.Append(moment + ";");
            GameObject target = GameObject.Find(armedTarget);
            if (target == null)
                return;
            CarelessActions.Apply<HostileAnimatorScript>(armedAction, target);
        }
    }
}
