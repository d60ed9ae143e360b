using System;
using System.Collections;
using ZolvaEngine;

// What a careless script may do from inside an engine callback. The first time the message named
// by "acts" arrives it does every action "actions" lists, in this order (all of them by default):
//   load        load the next scene (asynchronously, as scripts do)
//   add         give itself and the message's other object a Marker component
//   remove      destroy the component of type "removes" on "removesFrom" (else "next") at once
//   disable     switch this behaviour off
//   deactivateNext, deactivateOther, deactivateOthers (every object named with "others" as a prefix
//               but the other), destroyOther (deferred), destroyNext (at once), destroySpare (at once)
//   deactivateSelf, destroySelf (at once, last: nothing of this script runs after it)
// A message that names no other object (an animator's, a clip event's) takes "partner" as its other.
// Every message it gets is noted, through the director, as "<label>: <message> <other>", the label
// being the object's name unless one is given. The messages it hears are its subclasses' (Hostile
// hears every kind).
public class HostileActions : MonoBehaviour
{
    public string acts = "";
    public string actions = "all";
    public GameObject next;
    public GameObject spare;
    public string removes = "";
    public GameObject removesFrom;
    public string label = "";
    public string others = "";
    public string nextScene = "";
    public GameObject partner;
    bool done;

    static readonly string[] kOrder = {
        "load", "add", "remove", "disable", "deactivateNext", "deactivateOther", "deactivateOthers", "destroyOther", "destroyNext",
        "destroySpare", "deactivateSelf", "destroySelf"
    };

    bool Wants(string action)
    {
        return actions == "all" || ("," + actions + ",").IndexOf("," + action + ",", StringComparison.Ordinal) >= 0;
    }

    protected void Hear(string message, GameObject other)
    {
        if (other == null)
            other = partner;
        string noted = label.Length > 0 ? label : name;
        Director.Note(noted + ": " + message + (other != null ? " " + other.name : ""));
        if (done || message != acts)
            return;
        done = true;
        Director.Acted(message.StartsWith("OnTrigger", StringComparison.Ordinal) || message.StartsWith("OnCollision", StringComparison.Ordinal) ||
                       message == "OnJointBreak");
        Debug.Log(noted + ": wrecks in " + message);
        foreach (string action in kOrder)
        {
            if (Wants(action))
                Do(action, other);
        }
    }

    void Do(string action, GameObject other)
    {
        switch (action)
        {
        case "load":
            if (nextScene.Length > 0)
                Application.LoadLevelAsync(nextScene);
            break;
        case "add":
            gameObject.AddComponent<Marker>();
            if (other != null)
                other.AddComponent<Marker>();
            break;
        case "remove":
            GameObject holder = removesFrom != null ? removesFrom : next;
            if (holder != null && removes.Length > 0)
            {
                Type type = Type.GetType(removes) ?? Type.GetType("ZolvaEngine." + removes + ", ZolvaEngine");
                Component component = type != null ? holder.GetComponent(type) : null;
                if (component != null)
                    DestroyImmediate(component);
            }
            break;
        case "disable":
            enabled = false;
            break;
        case "deactivateNext":
            if (next != null)
                next.SetActive(false);
            break;
        case "deactivateOther":
            if (other != null)
                other.SetActive(false);
            break;
        case "deactivateOthers":
            foreach (Transform candidate in FindObjectsOfType(typeof(Transform)))
            {
                if (others.Length > 0 && candidate.name.StartsWith(others, StringComparison.Ordinal) && candidate.gameObject != other)
                    candidate.gameObject.SetActive(false);
            }
            break;
        case "destroyOther":
            if (other != null)
                Destroy(other);
            break;
        case "destroyNext":
            if (next != null)
                DestroyImmediate(next);
            break;
        case "destroySpare":
            if (spare != null)
                DestroyImmediate(spare);
            break;
        case "deactivateSelf":
            gameObject.SetActive(false);
            break;
        case "destroySelf":
            DestroyImmediate(gameObject);
            break;
        }
    }

}

public class Hostile : HostileActions
{
    void OnTriggerEnter(Collider other) { Hear("OnTriggerEnter", other.gameObject); }
    void OnTriggerStay(Collider other) { Hear("OnTriggerStay", other.gameObject); }
    void OnTriggerExit(Collider other) { Hear("OnTriggerExit", other.gameObject); }
    void OnCollisionEnter(Collision collision) { Hear("OnCollisionEnter", collision.gameObject); }
    void OnCollisionStay(Collision collision) { Hear("OnCollisionStay", collision.gameObject); }
    void OnTriggerEnter2D(Collider2D other) { Hear("OnTriggerEnter2D", other.gameObject); }
    void OnTriggerStay2D(Collider2D other) { Hear("OnTriggerStay2D", other.gameObject); }
    void OnCollisionEnter2D(Collision2D collision) { Hear("OnCollisionEnter2D", collision.gameObject); }
    void OnControllerColliderHit(ControllerColliderHit hit) { Hear("OnControllerColliderHit", hit.collider.gameObject); }
    void OnJointBreak(float force) { Hear("OnJointBreak", null); }
    void OnAnimatorMove() { Hear("OnAnimatorMove", null); }
    void OnAnimatorIK(int layer) { Hear("OnAnimatorIK", null); }
    void OnParticleCollision(GameObject other) { Hear("OnParticleCollision", other); }
    void OnWillRenderObject() { Hear("OnWillRenderObject", null); }
    void OnBecameVisible() { Hear("OnBecameVisible", null); }
    void OnPreRender() { Hear("OnPreRender", null); }
    void OnPostRender() { Hear("OnPostRender", null); }
    void OnMouseDown() { Hear("OnMouseDown", null); }
    void Poke() { Hear("Poke", null); }
    void Later() { Hear("Later", null); }

    [RPC]
    void Strike() { Hear("Strike", null); }

    public IEnumerator Resume()
    {
        yield return null;
        Hear("Resume", null);
    }
}

// A component hostile handlers add.
public class Marker : MonoBehaviour
{
}
