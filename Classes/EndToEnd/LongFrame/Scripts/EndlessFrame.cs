using ZolvaEngine;

// Its second Update never returns: the frame that runs it never ends.
public class EndlessFrame : MonoBehaviour
{
    int updates;

    void Update()
    {
        if (++updates < 2)
            return;
        Debug.Log("EndlessFrame: spinning");
        while (updates > 0)
        {
        }
    }
}
