using ZolvaEngine;

// Says who instantiated its object over the network, under which view ID and where.
public class ShipReporter : MonoBehaviour
{
    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        Vector3 position = transform.position;
        Debug.Log("ShipReporter: " + name + " instantiated by player " + info.sender + " with view ID " +
                  GetComponent<NetworkView>().viewID + " at (" + position.x + ", " + position.y + ")");
    }
}
