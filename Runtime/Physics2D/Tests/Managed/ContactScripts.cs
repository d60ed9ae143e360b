using System;
using System.Globalization;
using System.Text;
using ZolvaEngine;

namespace Physics2DTests
{
    // Notes every 2D contact message it receives, with what a script sees of it, for the
    // engine-side tests. Engine objects appear as their instance IDs (0 for null).
    public class ContactScript : MonoBehaviour
    {
        static StringBuilder log = new StringBuilder();

        public static string Drain()
        {
            string text = log.ToString();
            log.Length = 0;
            return text;
        }

        static int Id(ZolvaEngine.Object target)
        {
            return target != null ? target.GetInstanceID() : 0;
        }

        static string Format(Vector2 value)
        {
            return "(" + value.x.ToString("0.##", CultureInfo.InvariantCulture) + "," + value.y.ToString("0.##", CultureInfo.InvariantCulture) + ")";
        }

        void NoteCollision(string message, Collision2D collision)
        {
            log.Append(message).Append(" self=").Append(GetInstanceID());
            log.Append(" rigidbody=").Append(Id(collision.rigidbody));
            log.Append(" collider=").Append(Id(collision.collider));
            log.Append(" relativeVelocity=").Append(Format(collision.relativeVelocity));
            log.Append(" enabled=").Append(collision.enabled ? "1" : "0");
            log.Append(" contacts=").Append(collision.contacts.Length);
            foreach (ContactPoint2D contact in collision.contacts)
            {
                log.Append(" [").Append(Id(contact.collider)).Append(",").Append(Id(contact.otherCollider));
                log.Append(",").Append(Format(contact.normal)).Append("]");
            }
            log.Append(";");
        }

        void NoteTrigger(string message, Collider2D other)
        {
            log.Append(message).Append(" self=").Append(GetInstanceID()).Append(" other=").Append(Id(other));
            log.Append(" otherBody=").Append(Id(other.attachedRigidbody)).Append(";");
        }

        void OnCollisionEnter2D(Collision2D collision) { NoteCollision("OnCollisionEnter2D", collision); }
        void OnCollisionStay2D(Collision2D collision) { NoteCollision("OnCollisionStay2D", collision); }
        void OnCollisionExit2D(Collision2D collision) { NoteCollision("OnCollisionExit2D", collision); }
        void OnTriggerEnter2D(Collider2D other) { NoteTrigger("OnTriggerEnter2D", other); }
        void OnTriggerStay2D(Collider2D other) { NoteTrigger("OnTriggerStay2D", other); }
        void OnTriggerExit2D(Collider2D other) { NoteTrigger("OnTriggerExit2D", other); }
    }

    // Drives the managed 2D API the way game code does and answers what it saw.
    public static class Physics2DCalls
    {
        // The game's jump.
        public static void Jump(Rigidbody2D body)
        {
            body.isKinematic = false;
            body.velocity = new Vector2(0, 0);
            body.AddForce(new Vector2(0, 2.65f), ForceMode2D.Impulse);
        }

        public static void Impulse(Rigidbody2D body, float y)
        {
            body.AddForce(new Vector2(0, y), ForceMode2D.Impulse);
        }

        public static int AttachedRigidbody(Collider2D collider)
        {
            Rigidbody2D body = collider.attachedRigidbody;
            return body != null ? body.GetInstanceID() : 0;
        }

        // "<count>" then, per hit, " <collider>@<fraction>".
        public static string RaycastAll(float x, float y, float dx, float dy, float distance)
        {
            RaycastHit2D[] hits = Physics2D.RaycastAll(new Vector2(x, y), new Vector2(dx, dy), distance);
            if (hits == null)
                return "null";
            StringBuilder text = new StringBuilder();
            text.Append(hits.Length);
            foreach (RaycastHit2D hit in hits)
                text.Append(" ").Append(Describe(hit));
            return text.ToString();
        }

        // "<collider>@<fraction> body=<rigidbody> point=<point>", or "miss" for a zeroed record.
        public static string Raycast(float x, float y, float dx, float dy, float distance)
        {
            RaycastHit2D hit = Physics2D.Raycast(new Vector2(x, y), new Vector2(dx, dy), distance);
            if (!hit.collider)
                return "miss fraction=" + hit.fraction.ToString("0.###", CultureInfo.InvariantCulture);
            return Describe(hit) + " body=" + Id(hit.rigidbody) + " point=(" + hit.point.x.ToString("0.###", CultureInfo.InvariantCulture) + "," + hit.point.y.ToString("0.###", CultureInfo.InvariantCulture) + ")";
        }

        // The name of the hit's transform, or "none".
        public static string HitTransform(float x, float y, float dx, float dy)
        {
            Transform transform = Physics2D.Raycast(new Vector2(x, y), new Vector2(dx, dy)).transform;
            return transform != null ? transform.name : "none";
        }

        static string Describe(RaycastHit2D hit)
        {
            return hit.collider.GetInstanceID() + "@" + hit.fraction.ToString("0.###", CultureInfo.InvariantCulture);
        }

        static int Id(ZolvaEngine.Object target)
        {
            return target != null ? target.GetInstanceID() : 0;
        }
    }
}
