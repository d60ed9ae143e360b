using System.Collections.Generic;
using System.Globalization;
using System.Runtime.CompilerServices;
using ZolvaEngine;

// The player's test call that moves a character controller (bound with ZOLVA_TEST_BINDINGS=physics).
public static class PhysicsProbe
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    public static extern int MoveController(Collider controller, ref Vector3 displacement);
}

// Walks its controller along +x into the wall every fixed step, then diagonally along it, logging
// where it is and the first hit of each collider; then puts it inside the portal, and back.
public class Walker : MonoBehaviour
{
    const int kTurnStep = 60;
    const int kStopStep = 80;
    const int kPortalStep = 100;
    const int kBackStep = 110;
    int steps;
    readonly HashSet<string> hits = new HashSet<string>();

    void FixedUpdate()
    {
        ++steps;
        Collider controller = GetComponent<Collider>();
        if (steps <= kStopStep)
        {
            Vector3 move = new Vector3(0.05f, -0.01f, steps > kTurnStep ? 0.05f : 0.0f);
            PhysicsProbe.MoveController(controller, ref move);
        }
        if (steps == kTurnStep || steps == kStopStep)
            Debug.Log(name + ": at " + Format(transform.position));
        if (steps == kPortalStep)
            transform.position = new Vector3(-5.0f, 1.1f, 2.0f);
        if (steps == kBackStep)
            transform.position = new Vector3(4.9f, 1.1f, 2.0f);
    }

    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        if (hits.Add(hit.collider.name))
            Debug.Log(name + ": OnControllerColliderHit " + hit.collider.name);
    }

    void OnTriggerEnter(Collider other)
    {
        Debug.Log(name + ": OnTriggerEnter " + other.name);
    }

    static string Format(Vector3 v)
    {
        return string.Format(CultureInfo.InvariantCulture, "({0:F2}, {1:F2}, {2:F2})", v.x, v.y, v.z);
    }
}
