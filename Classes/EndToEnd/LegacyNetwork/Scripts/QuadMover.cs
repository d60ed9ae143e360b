using System;
using ZolvaEngine;

// On the server: once a client has joined, the square goes to x = 2 and stays there. On the
// client: says so once its square, moved by the server's state, is there.
public class QuadMover : MonoBehaviour
{
    bool arrived;

    void Update()
    {
        if (Network.isServer && Network.connections.Length > 0)
            transform.position = new Vector3(2, 0, 0);
        if (Network.isClient && !arrived && Math.Abs(transform.position.x - 2) <= 1e-5f)
        {
            arrived = true;
            Debug.Log("QuadMover: the square is at x = 2");
        }
    }
}
