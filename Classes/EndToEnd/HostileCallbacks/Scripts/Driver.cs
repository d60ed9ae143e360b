using ZolvaEngine;

// Sets off the messages scripts send. In its first Update it starts a coroutine (resumed in the
// next frame) and calls "Later" for the next frame on every target; in its second it sends "Poke"
// to every target that is left and, as a server without players, the RPC "Strike" through the
// view.
public class Driver : MonoBehaviour
{
    public GameObject[] targets;
    public NetworkView view;
    int frames;

    void Update()
    {
        ++frames;
        if (frames == 1)
        {
            foreach (GameObject target in targets)
            {
                Hostile hostile = target.GetComponent<Hostile>();
                hostile.StartCoroutine(hostile.Resume());
                hostile.Invoke("Later", 0.001f);
            }
        }
        else if (frames == 2)
        {
            foreach (GameObject target in targets)
            {
                if (target != null)
                    target.SendMessage("Poke", null, SendMessageOptions.DontRequireReceiver);
            }
            if (view != null && Network.InitializeServer(1, 0) == NetworkConnectionError.NoError)
                view.RPC("Strike", RPCMode.All);
        }
    }
}
