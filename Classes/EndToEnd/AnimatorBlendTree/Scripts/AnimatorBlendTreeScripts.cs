using System.Globalization;
using ZolvaEngine;

// Logs where each animator's blend tree put its body in frame 5's LateUpdate (the screenshots show
// the colours it blended).
public class BodyLogger : MonoBehaviour
{
    public SpriteRenderer[] bodies;

    int frame;

    void LateUpdate()
    {
        frame++;
        if (frame != 5)
            return;
        foreach (SpriteRenderer body in bodies)
        {
            Vector3 position = body.transform.localPosition;
            Debug.Log(body.transform.parent.name + ": x " + F(position.x) + " y " + F(position.y));
        }
    }

    static string F(float value)
    {
        return value.ToString("F3", CultureInfo.InvariantCulture);
    }
}
