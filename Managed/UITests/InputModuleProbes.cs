using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.EventSystems;

namespace UITests
{
    // Hits the objects whose screen rectangles (engine pixels) hold the pointer, front first in
    // the order they were added.
    public class RectRaycaster : BaseRaycaster
    {
        readonly List<GameObject> m_Targets = new List<GameObject>();
        readonly List<Rect> m_Rects = new List<Rect>();

        public void Add(GameObject target, Rect rect)
        {
            m_Targets.Add(target);
            m_Rects.Add(rect);
        }

        public override Camera eventCamera
        {
            get { return null; }
        }

        public override void Raycast(PointerEventData eventData, List<RaycastResult> resultAppendList)
        {
            for (int i = 0; i < m_Targets.Count; i++)
            {
                if (m_Rects[i].Contains(eventData.position))
                    resultAppendList.Add(new RaycastResult { gameObject = m_Targets[i], module = this, index = resultAppendList.Count });
            }
        }
    }

    public class HoverRecorder : MonoBehaviour, IPointerEnterHandler, IPointerExitHandler
    {
        public void OnPointerEnter(PointerEventData eventData)
        {
            EventLog.Add(name + ".enter");
        }

        public void OnPointerExit(PointerEventData eventData)
        {
            EventLog.Add(name + ".exit");
        }
    }

    // Logs the click with its count: "<object>.click2" for a double click.
    public class PressRecorder : MonoBehaviour, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler
    {
        public void OnPointerDown(PointerEventData eventData)
        {
            EventLog.Add(name + ".down");
        }

        public void OnPointerUp(PointerEventData eventData)
        {
            EventLog.Add(name + ".up");
        }

        public void OnPointerClick(PointerEventData eventData)
        {
            EventLog.Add(name + ".click" + eventData.clickCount);
        }
    }

    public class DragRecorder : MonoBehaviour, IInitializePotentialDragHandler, IBeginDragHandler, IDragHandler, IEndDragHandler
    {
        public void OnInitializePotentialDrag(PointerEventData eventData)
        {
            EventLog.Add(name + ".init");
        }

        public void OnBeginDrag(PointerEventData eventData)
        {
            EventLog.Add(name + ".begin");
        }

        public void OnDrag(PointerEventData eventData)
        {
            EventLog.Add(name + ".drag");
        }

        public void OnEndDrag(PointerEventData eventData)
        {
            EventLog.Add(name + ".end");
        }
    }

    public class DropRecorder : MonoBehaviour, IDropHandler
    {
        public void OnDrop(PointerEventData eventData)
        {
            EventLog.Add(name + ".drop");
        }
    }

    public class ScrollRecorder : MonoBehaviour, IScrollHandler
    {
        public void OnScroll(PointerEventData eventData)
        {
            EventLog.Add(name + ".scroll" + eventData.scrollDelta);
        }
    }

    // The navigation a selected object receives; with useMoves set it consumes every move.
    public class NavigationRecorder : MonoBehaviour, IMoveHandler, ISubmitHandler, ICancelHandler, IUpdateSelectedHandler
    {
        public bool useMoves;

        public void OnMove(AxisEventData eventData)
        {
            EventLog.Add(name + ".move" + eventData.moveDir);
            if (useMoves)
                eventData.Use();
        }

        public void OnSubmit(BaseEventData eventData)
        {
            EventLog.Add(name + ".submit");
        }

        public void OnCancel(BaseEventData eventData)
        {
            EventLog.Add(name + ".cancel");
        }

        public void OnUpdateSelected(BaseEventData eventData)
        {
            EventLog.Add(name + ".update");
        }
    }

    // The shared helpers of the module base, which only modules may call.
    public class ModuleHelpersProbe : BaseInputModule
    {
        public override void Process()
        {
        }

        public static MoveDirection Direction(float x, float y, float deadZone)
        {
            return DetermineMoveDirection(x, y, deadZone);
        }

        public static MoveDirection DefaultDirection(float x, float y)
        {
            return DetermineMoveDirection(x, y);
        }

        public static GameObject CommonRoot(GameObject g1, GameObject g2)
        {
            return FindCommonRoot(g1, g2);
        }
    }

    // The real modules with their pointer table readable.
    public class StandaloneProbe : StandaloneInputModule
    {
        public PointerEventData Pointer(int id)
        {
            return GetLastPointerEventData(id);
        }
    }

    public class TouchProbe : TouchInputModule
    {
        // The data of every live finger, in the order the fingers came.
        public IEnumerable<PointerEventData> Pointers()
        {
            return m_PointerData.Values;
        }
    }
}
