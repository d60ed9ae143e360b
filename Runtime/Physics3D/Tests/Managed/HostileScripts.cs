using ZolvaEngine;

namespace Physics3DTests
{
    // Does what a careless script may do from inside a physics message: the engine-side tests arm
    // it with the message, the action, whom it is done to ("self", "other", "others" for every
    // game object named Ball but the other, or a name) and how many times.
    public class Hostile : MonoBehaviour
    {
        public static string Message = "";
        public static string Action = "";
        public static string Target = "";
        public static int Times;

        public static void Arm(string message, string action, string target, int times)
        {
            Message = message;
            Action = action;
            Target = target;
            Times = times;
        }

        void OnTriggerEnter(Collider other) { Act("OnTriggerEnter", other.gameObject); }
        void OnTriggerStay(Collider other) { Act("OnTriggerStay", other.gameObject); }
        void OnTriggerExit(Collider other) { Act("OnTriggerExit", other.gameObject); }
        void OnCollisionEnter(Collision collision) { Act("OnCollisionEnter", collision.collider.gameObject); }
        void OnCollisionStay(Collision collision) { Act("OnCollisionStay", collision.collider.gameObject); }
        void OnJointBreak(float force) { Act("OnJointBreak", gameObject); }
        void OnControllerColliderHit(ControllerColliderHit hit) { Act("OnControllerColliderHit", hit.collider.gameObject); }

        void Act(string message, GameObject other)
        {
            if (message != Message || Times == 0)
                return;
            --Times;
            if (Target == "others")
            {
                foreach (Collider collider in FindObjectsOfType(typeof(Collider)))
                {
                    if (collider.name.StartsWith("Ball") && collider.gameObject != other)
                        Do(collider.gameObject);
                }
                return;
            }
            GameObject target = Target == "self" ? gameObject : Target == "other" ? other : GameObject.Find(Target);
            if (target != null)
                Do(target);
        }

        void Do(GameObject target)
        {
            switch (Action)
            {
            case "deactivate":
                target.SetActive(false);
                break;
            case "destroy":
                Destroy(target);
                break;
            case "destroyImmediate":
                DestroyImmediate(target);
                break;
            case "disable":
                enabled = false;
                break;
            case "addReporter":
                target.AddComponent<Reporter>();
                break;
            case "removeCollider":
                Destroy(target.GetComponent<Collider>());
                break;
            }
        }
    }
}
