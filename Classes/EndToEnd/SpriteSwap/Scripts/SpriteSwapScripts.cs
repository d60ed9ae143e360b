using System.Globalization;
using ZolvaEngine;

// On its first frame, reads which sprite and tint to show from a text resource and applies them to
// the sprite renderer beside it. The text holds a resource path on its first line and the tint's
// red, green, blue and alpha on the second.
public class SpriteSwapper : MonoBehaviour
{
    void Start()
    {
        TextAsset choice = (TextAsset)Resources.Load("swap/choice");
        string[] lines = choice.text.Split('\n');
        string[] channels = lines[1].Split(' ');
        Color tint = new Color(Channel(channels[0]), Channel(channels[1]), Channel(channels[2]), Channel(channels[3]));
        Sprite sprite = (Sprite)Resources.Load(lines[0], typeof(Sprite));

        SpriteRenderer target = GetComponent<SpriteRenderer>();
        Debug.Log("SpriteSwapper: showing " + target.sprite.name);
        target.sprite = sprite;
        target.color = tint;
        Debug.Log("SpriteSwapper: now showing " + target.sprite.name + " tinted " + tint);
    }

    static float Channel(string text)
    {
        return float.Parse(text, CultureInfo.InvariantCulture);
    }
}
