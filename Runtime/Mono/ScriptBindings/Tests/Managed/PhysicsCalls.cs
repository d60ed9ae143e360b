using System;
using System.Text;
using ZolvaEngine;

namespace BindingsTests
{
    public static class PhysicsCalls
    {
        static string Describe(bool found, RaycastHit hit)
        {
            return (found ? "hit" : "miss") + " collider=" + (hit.collider == null ? "null" : hit.collider.name) +
                   " point=" + hit.point.x + "," + hit.point.y + "," + hit.point.z + " distance=" + hit.distance;
        }

        static Ray RayFrom(float ox, float dx, float dz)
        {
            return new Ray(new Vector3(ox, 0f, 0f), new Vector3(dx, 0f, dz));
        }

        public static string RaycastRay(float ox, float dx, float dz)
        {
            RaycastHit hit;
            bool found = Physics.Raycast(RayFrom(ox, dx, dz), out hit);
            return Describe(found, hit);
        }

        public static string Raycast(float ox, float dx, float dz, float maxDistance, int layerMask)
        {
            RaycastHit hit;
            bool found = Physics.Raycast(new Vector3(ox, 0f, 0f), new Vector3(dx, 0f, dz), out hit, maxDistance, layerMask);
            return Describe(found, hit);
        }

        public static string SphereCast(float ox, float dx, float dz, float radius)
        {
            RaycastHit hit;
            bool found = Physics.SphereCast(RayFrom(ox, dx, dz), radius, out hit);
            return Describe(found, hit);
        }

        // The lengths of RaycastAll's answers, null shown as -1.
        public static string RaycastAll(float ox, float dx, float dz)
        {
            RaycastHit[] byRay = Physics.RaycastAll(RayFrom(ox, dx, dz));
            RaycastHit[] byPoints = Physics.RaycastAll(new Vector3(ox, 0f, 0f), new Vector3(dx, 0f, dz), 5f, 1);
            return (byRay == null ? -1 : byRay.Length) + "," + (byPoints == null ? -1 : byPoints.Length);
        }

        static string Outcome(Action call)
        {
            try
            {
                call();
                return "ok";
            }
            catch (Exception exception)
            {
                return exception.GetType().Name + (exception.Message.Length == 0 ? "" : ":" + exception.Message);
            }
        }

        // Every body and collider member on wrappers without an engine object.
        public static string Bodies()
        {
            Rigidbody body = new Rigidbody();
            Collider collider = new Collider();
            RaycastHit hit;
            string[] outcomes = new string[]
            {
                Outcome(() => body.velocity = Vector3.one),
                Outcome(() => { bool value = body.useGravity; }),
                Outcome(() => body.useGravity = true),
                Outcome(() => { bool value = body.isKinematic; }),
                Outcome(() => body.isKinematic = true),
                Outcome(() => body.freezeRotation = true),
                Outcome(() => { Vector3 value = body.position; }),
                Outcome(() => body.MovePosition(Vector3.one)),
                Outcome(() => body.MoveRotation(Quaternion.identity)),
                Outcome(() => { Bounds value = collider.bounds; }),
                Outcome(() => collider.Raycast(new Ray(Vector3.zero, Vector3.forward), out hit, 10f)),
            };
            return string.Join(" ", outcomes);
        }
    }
}
