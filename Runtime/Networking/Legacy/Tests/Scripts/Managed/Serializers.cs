using ZolvaEngine;

namespace NetworkViewScriptTests
{
    // A view's observed script that writes a value, destroys its own game object (and so the view)
    // at once, and writes another.
    public class SelfDestroyingSerializer : MonoBehaviour
    {
        public static int Calls;

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            ++Calls;
            int value = 7;
            stream.Serialize(ref value);
            DestroyImmediate(gameObject);
            stream.Serialize(ref value);
        }

        public static int TakeCalls()
        {
            int calls = Calls;
            Calls = 0;
            return calls;
        }
    }
}
