using System.Collections.Generic;
using ZolvaEngine.UI;

namespace ZolvaEngine.EventSystems
{
    // The contract between an input module and the event system of its game object, which keeps
    // the enabled modules in a list, ticks them all and processes the one it made current. It also
    // holds what every module shares: the raycast scratch list, the reused event data, the
    // navigation direction of an axis vector and the pointer enter/exit bookkeeping.
    public abstract class BaseInputModule : UIBehaviour
    {
        // Scratch list for EventSystem.RaycastAll, emptied after each use.
        protected List<RaycastResult> m_RaycastResultCache = new List<RaycastResult>();

        // The chains of one hover change; a handler's own hover changes take chains of their own.
        static readonly ObjectPool<List<GameObject>> s_ChainPool = new ObjectPool<List<GameObject>>(null, l => l.Clear());

        AxisEventData m_AxisEventData;
        EventSystem m_EventSystem;
        BaseEventData m_BaseEventData;

        protected EventSystem eventSystem
        {
            get { return m_EventSystem; }
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            m_EventSystem = GetComponent<EventSystem>();
            m_EventSystem.UpdateModules();
        }

        protected override void OnDisable()
        {
            m_EventSystem.UpdateModules();
            base.OnDisable();
        }

        // Reads this frame's input and sends its events; only the current module is processed.
        public abstract void Process();

        // The first hit that still has a game object; an all-zero hit when there is none.
        protected static RaycastResult FindFirstRaycast(List<RaycastResult> candidates)
        {
            for (int i = 0; i < candidates.Count; ++i)
            {
                if (candidates[i].gameObject != null)
                    return candidates[i];
            }
            return new RaycastResult();
        }

        protected static MoveDirection DetermineMoveDirection(float x, float y)
        {
            return DetermineMoveDirection(x, y, 0.6f);
        }

        // Inside the dead zone nothing; otherwise the dominant axis, vertical on a tie.
        protected static MoveDirection DetermineMoveDirection(float x, float y, float deadZone)
        {
            if (new Vector2(x, y).sqrMagnitude < deadZone * deadZone)
                return MoveDirection.None;
            if (Mathf.Abs(x) > Mathf.Abs(y))
                return x > 0 ? MoveDirection.Right : MoveDirection.Left;
            return y > 0 ? MoveDirection.Up : MoveDirection.Down;
        }

        // The lowest object whose subtree holds both; null when they share no ancestor.
        protected static GameObject FindCommonRoot(GameObject g1, GameObject g2)
        {
            if (g1 == null || g2 == null)
                return null;
            for (Transform t1 = g1.transform; t1 != null; t1 = t1.parent)
            {
                for (Transform t2 = g2.transform; t2 != null; t2 = t2.parent)
                {
                    if (t1 == t2)
                        return t1.gameObject;
                }
            }
            return null;
        }

        // Moves the pointer's hover onto the target's chain: the objects left behind get exit, the
        // ones newly under the pointer get enter, and their common ancestors get neither. A null
        // target exits everything hovered. Each object gets its event itself, never bubbled.
        protected void HandlePointerExitAndEnter(PointerEventData currentPointerData, GameObject newEnterTarget)
        {
            if (newEnterTarget == null || currentPointerData.pointerEnter == null)
            {
                List<GameObject> hovered = currentPointerData.hovered;
                for (int i = 0; i < hovered.Count; ++i)
                    ExecuteEvents.Execute(hovered[i], currentPointerData, ExecuteEvents.pointerExitHandler);
                hovered.Clear();
                if (newEnterTarget == null)
                {
                    currentPointerData.pointerEnter = null;
                    return;
                }
            }

            if (currentPointerData.pointerEnter == newEnterTarget)
                return;

            GameObject commonRoot = FindCommonRoot(currentPointerData.pointerEnter, newEnterTarget);

            // Each chain is taken before its first handler runs: a handler may destroy or move
            // any object of it. What a handler destroyed gets no event and is not hovered.
            List<GameObject> chain = s_ChainPool.Get();
            if (currentPointerData.pointerEnter != null)
            {
                GetChain(currentPointerData.pointerEnter, commonRoot, chain);
                for (int i = 0; i < chain.Count; ++i)
                {
                    ExecuteEvents.Execute(chain[i], currentPointerData, ExecuteEvents.pointerExitHandler);
                    currentPointerData.hovered.Remove(chain[i]);
                }
            }

            // The enter handlers still see the previous pointer enter.
            GetChain(newEnterTarget, commonRoot, chain);
            for (int i = 0; i < chain.Count; ++i)
            {
                ExecuteEvents.Execute(chain[i], currentPointerData, ExecuteEvents.pointerEnterHandler);
                if (chain[i] != null)
                    currentPointerData.hovered.Add(chain[i]);
            }
            s_ChainPool.Release(chain);
            currentPointerData.pointerEnter = newEnterTarget;
        }

        // The object and its ancestors below the common root (all of them without one).
        static void GetChain(GameObject start, GameObject commonRoot, List<GameObject> chain)
        {
            chain.Clear();
            Transform stop = commonRoot != null ? commonRoot.transform : null;
            for (Transform t = start.transform; t != null && t != stop; t = t.parent)
                chain.Add(t.gameObject);
        }

        // The module's one axis data, reset and filled for this input.
        protected virtual AxisEventData GetAxisEventData(float x, float y, float moveDeadZone)
        {
            if (m_AxisEventData == null)
                m_AxisEventData = new AxisEventData(eventSystem);
            m_AxisEventData.Reset();
            m_AxisEventData.moveVector = new Vector2(x, y);
            m_AxisEventData.moveDir = DetermineMoveDirection(x, y, moveDeadZone);
            return m_AxisEventData;
        }

        // The module's one base data, reset.
        protected virtual BaseEventData GetBaseEventData()
        {
            if (m_BaseEventData == null)
                m_BaseEventData = new BaseEventData(eventSystem);
            m_BaseEventData.Reset();
            return m_BaseEventData;
        }

        public virtual bool IsPointerOverGameObject(int pointerId)
        {
            return false;
        }

        public virtual bool ShouldActivateModule()
        {
            return enabled && gameObject.activeInHierarchy;
        }

        public virtual void DeactivateModule()
        {
        }

        public virtual void ActivateModule()
        {
        }

        // Called on every module of the event system each frame, current or not.
        public virtual void UpdateModule()
        {
        }

        public virtual bool IsModuleSupported()
        {
            return true;
        }
    }
}
