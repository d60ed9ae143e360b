using System.Globalization;
using ZolvaEngine;

// Logs where its animator's root motion put the object, in every LateUpdate.
public class WalkLogger : MonoBehaviour
{
    int frame;

    void Update()
    {
        frame++;
    }

    void LateUpdate()
    {
        Vector3 position = transform.position;
        Debug.Log(name + ": frame " + frame + " x " + position.x.ToString("F3", CultureInfo.InvariantCulture) +
                  " y " + position.y.ToString("F3", CultureInfo.InvariantCulture));
    }
}
