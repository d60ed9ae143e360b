using System.Globalization;
using ZolvaEngine;

// Logs the collision and trigger messages its game object receives, naming the other party (and
// for a collision the first contact's normal), and where the object is once everything rests.
public class PhysicsReporter : MonoBehaviour
{
    const int kRestFrame = 170;
    int frames;

    void OnCollisionEnter(Collision collision)
    {
        ContactPoint[] contacts = collision.contacts;
        Vector3 normal = contacts.Length > 0 ? contacts[0].normal : Vector3.zero;
        Debug.Log(name + ": OnCollisionEnter " + collision.collider.name + " normal " + Format(normal));
    }

    void OnCollisionExit(Collision collision)
    {
        Debug.Log(name + ": OnCollisionExit " + collision.collider.name);
    }

    void OnTriggerEnter(Collider other)
    {
        Debug.Log(name + ": OnTriggerEnter " + other.name);
    }

    void OnTriggerExit(Collider other)
    {
        Debug.Log(name + ": OnTriggerExit " + other.name);
    }

    void Update()
    {
        if (++frames == kRestFrame)
            Debug.Log(name + ": rests at " + Format(transform.position));
    }

    static string Format(Vector3 v)
    {
        return string.Format(CultureInfo.InvariantCulture, "({0:F2}, {1:F2}, {2:F2})", v.x, v.y, v.z);
    }
}
