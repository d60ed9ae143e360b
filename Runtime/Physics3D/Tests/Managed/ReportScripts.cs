using System.Globalization;
using System.Text;
using ZolvaEngine;

namespace Physics3DTests
{
    // Notes every 3D collision, trigger and joint-break message its game object receives as
    // "<message> <receiver> <other> <first normal>;" for the engine-side tests.
    public class Reporter : MonoBehaviour
    {
        static StringBuilder log = new StringBuilder();

        public static string Drain()
        {
            string text = log.ToString();
            log.Length = 0;
            return text;
        }

        public static void Note(string text)
        {
            log.Append(text).Append(";");
        }

        static string Format(Vector3 v)
        {
            return "(" + v.x.ToString("0.##", CultureInfo.InvariantCulture) + "," + v.y.ToString("0.##", CultureInfo.InvariantCulture) +
                   "," + v.z.ToString("0.##", CultureInfo.InvariantCulture) + ")";
        }

        void NoteCollision(string message, Collision collision)
        {
            ContactPoint[] contacts = collision.contacts;
            log.Append(message).Append(" ").Append(name).Append(" ").Append(collision.collider.name);
            log.Append(" ").Append(contacts.Length > 0 ? Format(contacts[0].normal) : "-").Append(";");
        }

        void NoteTrigger(string message, Collider other)
        {
            log.Append(message).Append(" ").Append(name).Append(" ").Append(other.name).Append(" -;");
        }

        void OnCollisionEnter(Collision collision) { NoteCollision("OnCollisionEnter", collision); }
        void OnCollisionStay(Collision collision) { NoteCollision("OnCollisionStay", collision); }
        void OnCollisionExit(Collision collision) { NoteCollision("OnCollisionExit", collision); }
        void OnTriggerEnter(Collider other) { NoteTrigger("OnTriggerEnter", other); }
        void OnTriggerStay(Collider other) { NoteTrigger("OnTriggerStay", other); }
        void OnTriggerExit(Collider other) { NoteTrigger("OnTriggerExit", other); }
        void OnJointBreak(float force)
        {
            log.Append("OnJointBreak ").Append(name).Append(" ").Append(force.ToString("0.##", CultureInfo.InvariantCulture)).Append(" -;");
        }
    }

    // Tries to destroy the other party at once when a collision begins, and notes the attempt.
    public class ImmediateDestroyer : MonoBehaviour
    {
        void OnCollisionEnter(Collision collision)
        {
            DestroyImmediate(collision.collider.gameObject);
            Reporter.Note("destroy tried " + name);
        }
    }
}
