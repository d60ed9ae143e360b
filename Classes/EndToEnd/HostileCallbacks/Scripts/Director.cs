using System;
using ZolvaEngine;

// One per scene: counts the scene's fixed steps, and keeps the log to the fixed step and the frame
// in which the scene's hostile handlers first acted: there every message the survivors still get
// is known. Logs the scene's start and its end when the next one takes over.
public class Director : MonoBehaviour
{
    public string scene = "";
    // Frames after the one of the first act that are still noted, where nothing else can change
    // what the survivors get: the last scene loads nothing after it, and a scene whose handlers act
    // in different frames loads the next from its last act.
    public int framesAfter = 0;
    // The bundle's first scene hands over at once to the scene the environment variable
    // ZOLVA_HOSTILE_SCENE names, when it names one: a run may take one scene on its own.
    public bool entry;

    public static int Step;
    static int noted;
    static bool acted;
    static bool actedInFixedStep;
    static int actedStep;
    static int actedFrame;

    void Awake()
    {
        Step = 0;
        noted = framesAfter;
        acted = false;
        Debug.Log("Director: " + scene + " starts");
    }

    void Start()
    {
        string first = entry ? Environment.GetEnvironmentVariable("ZOLVA_HOSTILE_SCENE") : null;
        if (!string.IsNullOrEmpty(first))
            Application.LoadLevelAsync(first, -1, false, true);
    }

    void FixedUpdate() { ++Step; }

    // A handler acted: in a fixed step's message (physics) or elsewhere in the frame.
    public static void Acted(bool inFixedStep)
    {
        if (!acted)
        {
            acted = true;
            actedInFixedStep = inFixedStep;
            actedStep = Step;
            actedFrame = Time.frameCount;
        }
    }

    // Past the fixed step, or the frame, of the first act, nothing is noted.
    public static void Note(string text)
    {
        if (acted && (actedInFixedStep ? Step > actedStep : Time.frameCount > actedFrame + noted))
            return;
        Debug.Log(text);
    }

    void OnDestroy()
    {
        Debug.Log("Director: " + scene + " ends");
    }
}
