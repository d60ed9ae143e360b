using ZolvaEngine;

// Takes "Twice" when the first script's method threw; its "NotAnRPC" is never reached, since the
// first script has a method of that name without the RPC attribute.
public class SecondResponder : MonoBehaviour
{
    [RPC]
    void Twice(int number)
    {
        Debug.Log("SecondResponder: Twice " + number);
    }

    [RPC]
    void NotAnRPC(int number)
    {
        Debug.Log("SecondResponder: NotAnRPC ran " + number);
    }
}
