using System;
using ZolvaEngine;

// Packs its own state: the server counts frames, the client logs the first count it receives.
// The stream it was given is kept, and using it later must fail.
public class Counter : MonoBehaviour
{
    int count;
    bool told;
    bool triedKept;
    BitStream kept;

    void Update()
    {
        if (Network.isServer)
            ++count;
        if (kept != null && !triedKept)
        {
            triedKept = true;
            try
            {
                kept.Serialize(ref count);
                Debug.Log("Counter: a kept stream still works");
            }
            catch (Exception)
            {
                Debug.Log("Counter: a kept stream is refused");
            }
        }
    }

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        kept = stream;
        stream.Serialize(ref count);
        if (stream.isReading && count > 0 && !told)
        {
            told = true;
            Debug.Log("Counter: received a count from player " + info.sender + " for " + info.viewID);
        }
    }
}
