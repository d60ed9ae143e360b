using System.Collections.Generic;
using ZolvaEngine;

namespace UITests
{
    // One line per Update with what the frame's input and clock show a script.
    public class FrameProbe : MonoBehaviour
    {
        public static readonly List<string> frames = new List<string>();

        void Update()
        {
            string line = "touches=" + Input.touchCount;
            if (Input.touchCount > 0)
            {
                Touch touch = Input.GetTouch(0);
                line += " phase=" + touch.phase + " at=" + touch.position.x + "," + touch.position.y;
            }
            line += " mouse0=" + Input.GetMouseButton(0) + " mouseAt=" + Input.mousePosition.x + "," + Input.mousePosition.y;
            line += " space=" + Input.GetKey(KeyCode.Space) + " dt=" + Time.unscaledDeltaTime.ToString("0.0000");
            frames.Add(line);
        }

        public static string Take()
        {
            string text = string.Join("\n", frames.ToArray());
            frames.Clear();
            return text;
        }
    }
}
