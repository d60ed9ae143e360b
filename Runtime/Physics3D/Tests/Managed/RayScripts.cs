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
            return hit.collider.name + " " + hit.distance.ToString("0.##", CultureInfo.InvariantCulture);
        }
    }
}
