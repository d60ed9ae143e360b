using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    // Layout components that write "name.Call" to the event log for each layout call they receive.

    // An element that sets no size.
    public class RecordingLayoutElement : MonoBehaviour, ILayoutElement
    {
        public virtual void CalculateLayoutInputHorizontal() { EventLog.Add(name + ".CalcH"); }
        public virtual void CalculateLayoutInputVertical() { EventLog.Add(name + ".CalcV"); }
        public float minWidth { get { return -1; } }
        public float preferredWidth { get { return -1; } }
        public float flexibleWidth { get { return -1; } }
        public float minHeight { get { return -1; } }
        public virtual float preferredHeight { get { return -1; } }
        public float flexibleHeight { get { return -1; } }
        public int layoutPriority { get { return 0; } }
    }

    public class RecordingController : MonoBehaviour, ILayoutController
    {
        public void SetLayoutHorizontal() { EventLog.Add(name + ".SetH"); }
        public void SetLayoutVertical() { EventLog.Add(name + ".SetV"); }
    }

    public class RecordingSelfController : MonoBehaviour, ILayoutSelfController
    {
        public void SetLayoutHorizontal() { EventLog.Add(name + ".SelfSetH"); }
        public void SetLayoutVertical() { EventLog.Add(name + ".SelfSetV"); }
    }

    // A group that gives each child its own width, then each child its preferred height.
    public class RecordingGroup : RecordingLayoutElement, ILayoutGroup
    {
        public void SetLayoutHorizontal()
        {
            EventLog.Add(name + ".SetH");
            RectTransform rect = (RectTransform)transform;
            for (int i = 0; i < rect.childCount; i++)
            {
                RectTransform child = rect.GetChild(i) as RectTransform;
                if (child != null)
                    child.SetSizeWithCurrentAnchors(RectTransform.Axis.Horizontal, rect.rect.width);
            }
        }

        public void SetLayoutVertical()
        {
            EventLog.Add(name + ".SetV");
            RectTransform rect = (RectTransform)transform;
            for (int i = 0; i < rect.childCount; i++)
            {
                RectTransform child = rect.GetChild(i) as RectTransform;
                if (child != null)
                    child.SetSizeWithCurrentAnchors(RectTransform.Axis.Vertical, LayoutUtility.GetPreferredHeight(child));
            }
        }
    }

    // Text-like: a fixed area, so its preferred height follows the width it was given.
    public class WrappingElement : RecordingLayoutElement
    {
        public float area = 20000;
        float m_PreferredHeight = -1;

        public override void CalculateLayoutInputVertical()
        {
            float width = ((RectTransform)transform).rect.width;
            EventLog.Add(name + ".CalcV(" + width + ")");
            m_PreferredHeight = area / width;
        }

        public override float preferredHeight { get { return m_PreferredHeight; } }
    }

    // Sizes set by the scenario, as an image or a text would report them.
    public class FixedLayoutElement : MonoBehaviour, ILayoutElement
    {
        public int priority;
        public float minW = -1, preferredW = -1, flexibleW = -1;
        public float minH = -1, preferredH = -1, flexibleH = -1;

        public void CalculateLayoutInputHorizontal() { }
        public void CalculateLayoutInputVertical() { }
        public float minWidth { get { return minW; } }
        public float preferredWidth { get { return preferredW; } }
        public float flexibleWidth { get { return flexibleW; } }
        public float minHeight { get { return minH; } }
        public float preferredHeight { get { return preferredH; } }
        public float flexibleHeight { get { return flexibleH; } }
        public int layoutPriority { get { return priority; } }
    }
}
