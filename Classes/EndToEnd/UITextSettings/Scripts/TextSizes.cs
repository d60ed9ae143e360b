using ZolvaEngine;
using ZolvaEngine.UI;

// Logs, once layout has run, how the wrapped text's preferred size compares with its panel and
// how large a font best fit chose.
public class TextSizes : MonoBehaviour
{
    public Text wrapped;
    public Text bestFit;

    void Update()
    {
        if (Time.frameCount != 3)
            return;
        Debug.Log("TextSizes: wrapped preferred height " + (wrapped.preferredHeight > 40 ? "several lines" : "one line")
                  + ", min width " + wrapped.minWidth + ", flexible " + wrapped.flexibleWidth + ", priority " + wrapped.layoutPriority);
        Debug.Log("TextSizes: best fit between " + bestFit.bestFitMinSize + " and " + bestFit.bestFitMaxSize
                  + ", " + (bestFit.bestFit ? "on" : "off") + ", alignment " + bestFit.alignment);
    }
}
