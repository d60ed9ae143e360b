using System.Collections.Generic;
using System.Globalization;
using ZolvaEngine;

// One walker: joins the flock when it starts.
public class FlockMember : MonoBehaviour
{
    public SpriteRenderer body;

    public static List<FlockMember> Members = new List<FlockMember>();

    void Start()
    {
        Members.Add(this);
    }
}

// Counts the frames, sets the trigger Go on every walker in frame 20's Update and, in every
// LateUpdate, logs how high the walkers' bodies are (lowest and highest) and how many are red
// and blue.
public class FlockDriver : MonoBehaviour
{
    int frame;

    void Update()
    {
        frame++;
        if (frame == 20)
        {
            foreach (FlockMember member in FlockMember.Members)
                member.GetComponent<Animator>().SetTrigger("Go");
        }
    }

    void LateUpdate()
    {
        float lowest = float.MaxValue;
        float highest = float.MinValue;
        int red = 0;
        int blue = 0;
        foreach (FlockMember member in FlockMember.Members)
        {
            float y = member.body.transform.localPosition.y;
            lowest = Mathf.Min(lowest, y);
            highest = Mathf.Max(highest, y);
            if (member.body.sprite.name == "Red")
                red++;
            else if (member.body.sprite.name == "Blue")
                blue++;
        }
        Debug.Log("Flock: frame " + frame + " of " + FlockMember.Members.Count + " y " + lowest.ToString("F3", CultureInfo.InvariantCulture) +
                  " to " + highest.ToString("F3", CultureInfo.InvariantCulture) + " red " + red + " blue " + blue);
    }
}
