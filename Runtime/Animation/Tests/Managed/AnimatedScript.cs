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
