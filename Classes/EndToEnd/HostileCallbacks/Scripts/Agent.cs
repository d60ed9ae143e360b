using System;
using System.IO;
using ZolvaEngine;

// The script-action fuzz target's agent: every engine callback any agent gets asks the plan
// whether to act, and on what. The plan is the bytes of the file the environment variable
// ZOLVA_SCRIPT_ACTIONS names, read when the scene starts: entries of three bytes (the kind of
// callback that acts, the action, the target), taken in order, each by the first callback of its
// kind that comes, until they run out. Agents are numbered by their place in the scene's list of
// agents; a target past it is the other object of the message, or the agent itself. A character
// controller's agent leaves the root motion to the controller, so that it hits.
public class Agent : MonoBehaviour
{
    public GameObject[] agents;
    public string scene = "";

    // The callbacks' kinds are numbered in the order they are declared below and in the UI's
    // agent (FuzzUI.cs); a resumed coroutine is the last.
    const int kResume = 30;
    const int kKinds = 31;
    static byte[] plan = new byte[0];
    static int cursor;

    void Awake()
    {
        if (agents == null || agents.Length == 0)
            return;
        cursor = 0;
        string path = Environment.GetEnvironmentVariable("ZOLVA_SCRIPT_ACTIONS");
        plan = path != null && File.Exists(path) ? File.ReadAllBytes(path) : new byte[0];
    }

    // The list the scene's first agent with one holds.
    static GameObject[] Agents()
    {
        foreach (Agent agent in FindObjectsOfType(typeof(Agent)))
        {
            if (agent.agents != null && agent.agents.Length > 0)
                return agent.agents;
        }
        return null;
    }

    protected void Hear(int kind, GameObject other)
    {
        if (cursor + 2 >= plan.Length || plan[cursor] % kKinds != kind)
            return;
        int action = plan[cursor + 1];
        int which = plan[cursor + 2];
        cursor += 3;
        GameObject[] all = Agents();
        GameObject target = all != null && which < all.Length ? all[which] : (which % 2 == 0 && other != null ? other : gameObject);
        if (target == null)
            return;
        switch (action % 12)
        {
        case 0:
            Application.LoadLevelAsync(scene);
            break;
        case 1:
            target.AddComponent<Marker>();
            break;
        case 2:
            target.AddComponent<Rigidbody>();
            break;
        case 3:
            foreach (Component component in target.GetComponents<Component>())
            {
                if (!(component is Transform) && !(component is Agent))
                {
                    DestroyImmediate(component);
                    break;
                }
            }
            break;
        case 4:
            enabled = false;
            break;
        case 5:
            target.SetActive(false);
            break;
        case 6:
            target.SetActive(!target.activeSelf);
            break;
        case 7:
            Destroy(target);
            break;
        case 8:
            DestroyImmediate(target);
            break;
        case 9:
            target.SendMessage("Poke", null, SendMessageOptions.DontRequireReceiver);
            break;
        case 10:
            StartCoroutine("Resume");
            Invoke("Poke", 0);
            break;
        }
    }

    System.Collections.IEnumerator Resume()
    {
        yield return null;
        Hear(kResume, null);
    }

    void Poke() { Hear(0, null); }
    void Update() { Hear(1, null); }
    void FixedUpdate() { Hear(2, null); }
    void OnTriggerEnter(Collider other) { Hear(3, other.gameObject); }
    void OnTriggerStay(Collider other) { Hear(4, other.gameObject); }
    void OnTriggerExit(Collider other) { Hear(5, other.gameObject); }
    void OnCollisionEnter(Collision collision) { Hear(6, collision.gameObject); }
    void OnCollisionStay(Collision collision) { Hear(7, collision.gameObject); }
    void OnCollisionExit(Collision collision) { Hear(8, collision.gameObject); }
    void OnTriggerEnter2D(Collider2D other) { Hear(9, other.gameObject); }
    void OnTriggerStay2D(Collider2D other) { Hear(10, other.gameObject); }
    void OnCollisionEnter2D(Collision2D collision) { Hear(11, collision.gameObject); }
    void OnCollisionStay2D(Collision2D collision) { Hear(12, collision.gameObject); }
    void OnJointBreak(float force) { Hear(13, null); }
    void OnControllerColliderHit(ControllerColliderHit hit) { Hear(14, hit.collider.gameObject); }
    void OnParticleCollision(GameObject other) { Hear(15, other); }
    void OnWillRenderObject() { Hear(16, null); }
    void OnBecameVisible() { Hear(17, null); }
    void OnBecameInvisible() { Hear(18, null); }
    void OnPreCull() { Hear(19, null); }
    void OnPreRender() { Hear(20, null); }
    void OnPostRender() { Hear(21, null); }
    void OnMouseDown() { Hear(22, null); }

    [RPC]
    void Strike() { Hear(23, null); }
}

// An agent that takes its animator's root motion itself.
public class MovedAgent : Agent
{
    void OnAnimatorMove() { Hear(24, null); }
}

// Starts a server without players and calls the RPC "Strike" on its view every frame.
public class Caller : MonoBehaviour
{
    void Update()
    {
        NetworkView view = GetComponent<NetworkView>();
        if (view == null)
            return;
        if (Network.peerType == NetworkPeerType.Disconnected)
            Network.InitializeServer(1, 0);
        view.RPC("Strike", RPCMode.All);
    }
}
