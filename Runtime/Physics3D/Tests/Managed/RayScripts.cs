using System;
using System.Globalization;
using ZolvaEngine;

namespace Physics3DTests
{
    // Casts for the engine-side tests, answering "<collider> <distance>" or "none".
    public static class Rays
    {
        public static string Cast(Vector3 origin, Vector3 direction, int layerMask)
        {
            RaycastHit hit;
            if (!Physics.Raycast(origin, direction, out hit, float.PositiveInfinity, layerMask))
                return hit.collider == null ? "none" : "miss with a collider";
            return Describe(hit);
        }

        // Every hit as "<collider> <distance>", joined by ", "; "null" for no array.
        public static string CastAll(Vector3 origin, Vector3 direction)
        {
            RaycastHit[] hits = Physics.RaycastAll(origin, direction);
            if (hits == null)
                return "null";
            string[] parts = new string[hits.Length];
            for (int i = 0; i < hits.Length; ++i)
                parts[i] = Describe(hits[i]);
            return "[" + string.Join(", ", parts) + "]";
        }

        public static string SphereCast(Vector3 origin, Vector3 direction, float radius)
        {
            RaycastHit hit;
            if (!Physics.SphereCast(new Ray(origin, direction), radius, out hit))
                return "none";
            return Describe(hit);
        }

        // The collider's own raycast: "called" when the hit names the collider that was called.
        public static string OwnCast(Collider collider, Vector3 origin, Vector3 direction)
        {
            RaycastHit hit;
            if (!collider.Raycast(new Ray(origin, direction), out hit, 100.0f))
                return "none";
            return object.ReferenceEquals(hit.collider, collider) ? "called" : "another";
        }

        // A body property set on the wrapper, answering "set" or the exception's type.
        public static string SetKinematic(Rigidbody body)
        {
            try
            {
                body.isKinematic = true;
                return "set";
            }
            catch (NullReferenceException)
            {
                return "null reference";
            }
        }

        static string Describe(RaycastHit hit)
        {
            return hit.collider.name + " " + hit.distance.ToString("0.##", CultureInfo.InvariantCulture);
        }
    }
}
