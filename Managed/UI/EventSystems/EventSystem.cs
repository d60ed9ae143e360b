using System;
using System.Collections.Generic;
using System.Text;

namespace ZolvaEngine.EventSystems
{
    // Turns input into UI events: runs one of the input modules of its game object each frame,
    // keeps the one selected object of the UI and raycasts pointers through every raycaster. The
    // first event system enabled is the current one; others stay idle until it goes.
    public class EventSystem : UIBehaviour
    {
        readonly List<BaseInputModule> m_SystemInputModules = new List<BaseInputModule>();
        BaseInputModule m_CurrentInputModule;

        [SerializeField]
        GameObject m_FirstSelected;

        [SerializeField]
        bool m_sendNavigationEvents = true;

        [SerializeField]
        int m_DragThreshold = 5;

        GameObject m_CurrentSelected;
        bool m_SelectionGuard;
        BaseEventData m_DummyData;

        static EventSystem s_Current;
        static readonly Comparison<RaycastResult> s_RaycastComparer = RaycastComparer;
        static readonly Predicate<RaycastResult> s_FromDestroyedRaycaster = result => result.module == null;
        static readonly ZolvaEngine.UI.ObjectPool<List<BaseRaycaster>> s_RaycasterListPool =
            new ZolvaEngine.UI.ObjectPool<List<BaseRaycaster>>(null, l => l.Clear());

        public static EventSystem current
        {
            get { return s_Current; }
            set { s_Current = value; }
        }

        public bool sendNavigationEvents
        {
            get { return m_sendNavigationEvents; }
            set { m_sendNavigationEvents = value; }
        }

        public int pixelDragThreshold
        {
            get { return m_DragThreshold; }
            set { m_DragThreshold = value; }
        }

        public BaseInputModule currentInputModule
        {
            get { return m_CurrentInputModule; }
        }

        public GameObject firstSelectedGameObject
        {
            get { return m_FirstSelected; }
            set { m_FirstSelected = value; }
        }

        public GameObject currentSelectedGameObject
        {
            get { return m_CurrentSelected; }
        }

        public bool alreadySelecting
        {
            get { return m_SelectionGuard; }
        }

        public BaseEventData baseEventDataCache
        {
            get
            {
                if (m_DummyData == null)
                    m_DummyData = new BaseEventData(this);
                return m_DummyData;
            }
        }

        // The enabled modules of this game object in component order; modules call it when they
        // are enabled or disabled.
        public void UpdateModules()
        {
            GetComponents(m_SystemInputModules);
            for (int i = m_SystemInputModules.Count - 1; i >= 0; i--)
            {
                BaseInputModule module = m_SystemInputModules[i];
                if (module == null || !module.IsActive())
                    m_SystemInputModules.RemoveAt(i);
            }
        }

        // The deselect and select events go out with the guard set: a handler that changes the
        // selection again is refused, so the outer change completes as it began.
        public void SetSelectedGameObject(GameObject selected, BaseEventData pointer)
        {
            if (m_SelectionGuard)
            {
                Debug.LogError("Attempting to select " + NameOf(selected) + " while already selecting an object.");
                return;
            }
            m_SelectionGuard = true;
            if (selected != m_CurrentSelected)
            {
                ExecuteEvents.Execute(m_CurrentSelected, pointer, ExecuteEvents.deselectHandler);
                m_CurrentSelected = selected;
                ExecuteEvents.Execute(m_CurrentSelected, pointer, ExecuteEvents.selectHandler);
            }
            m_SelectionGuard = false;
        }

        public void SetSelectedGameObject(GameObject selected)
        {
            SetSelectedGameObject(selected, baseEventDataCache);
        }

        static string NameOf(GameObject gameObject)
        {
            return gameObject != null ? gameObject.name : "null";
        }

        // The hits of every active raycaster under the pointer, front first. A raycaster may
        // enable, disable or destroy others while it runs: the raycasters listed when the walk
        // starts are asked, each only while it is still active, and one added meanwhile waits for
        // the next raycast. The hits of a raycaster destroyed after its turn are dropped.
        public void RaycastAll(PointerEventData eventData, List<RaycastResult> raycastResults)
        {
            raycastResults.Clear();
            List<BaseRaycaster> modules = s_RaycasterListPool.Get();
            modules.AddRange(RaycasterManager.GetRaycasters());
            for (int i = 0; i < modules.Count; ++i)
            {
                BaseRaycaster module = modules[i];
                if (module == null || !module.IsActive())
                    continue;
                module.Raycast(eventData, raycastResults);
            }
            s_RaycasterListPool.Release(modules);
            raycastResults.RemoveAll(s_FromDestroyedRaycaster);
            raycastResults.Sort(s_RaycastComparer);
        }

        public bool IsPointerOverGameObject()
        {
            return IsPointerOverGameObject(-1);
        }

        public bool IsPointerOverGameObject(int pointerId)
        {
            if (m_CurrentInputModule == null)
                return false;
            return m_CurrentInputModule.IsPointerOverGameObject(pointerId);
        }

        // Front first: hits of another raycaster are ordered by their cameras' depths and the
        // raycasters' priorities, then every hit by sorting layer, sorting order and depth (greater
        // first), distance (nearer first) and the order the raycasters appended them.
        public static int RaycastComparer(RaycastResult lhs, RaycastResult rhs)
        {
            if (lhs.module != rhs.module)
            {
                Camera lhsCamera = lhs.module.eventCamera;
                Camera rhsCamera = rhs.module.eventCamera;
                if (lhsCamera != null && rhsCamera != null && lhsCamera.depth != rhsCamera.depth)
                    return lhsCamera.depth < rhsCamera.depth ? 1 : -1;
                if (lhs.module.sortOrderPriority != rhs.module.sortOrderPriority)
                    return rhs.module.sortOrderPriority.CompareTo(lhs.module.sortOrderPriority);
                if (lhs.module.renderOrderPriority != rhs.module.renderOrderPriority)
                    return rhs.module.renderOrderPriority.CompareTo(lhs.module.renderOrderPriority);
            }
            if (lhs.sortingLayer != rhs.sortingLayer)
                return rhs.sortingLayer.CompareTo(lhs.sortingLayer);
            if (lhs.sortingOrder != rhs.sortingOrder)
                return rhs.sortingOrder.CompareTo(lhs.sortingOrder);
            if (lhs.depth != rhs.depth)
                return rhs.depth.CompareTo(lhs.depth);
            // CompareTo puts NaN before every number and calls two NaNs equal, so hits whose
            // distances are both NaN still fall through to their distinct indices.
            int byDistance = lhs.distance.CompareTo(rhs.distance);
            if (byDistance != 0)
                return byDistance;
            return lhs.index.CompareTo(rhs.index);
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            if (current == null)
                current = this;
        }

        protected override void OnDisable()
        {
            if (m_CurrentInputModule != null)
            {
                m_CurrentInputModule.DeactivateModule();
                m_CurrentInputModule = null;
            }
            if (current == this)
                current = null;
            base.OnDisable();
        }

        void TickModules()
        {
            for (int i = 0; i < m_SystemInputModules.Count; i++)
            {
                if (m_SystemInputModules[i] != null)
                    m_SystemInputModules[i].UpdateModule();
            }
        }

        // A frame that switches modules sends no input events; the new module processes from the
        // next frame on.
        protected virtual void Update()
        {
            if (current != this)
                return;
            TickModules();

            bool changedModule = false;
            for (int i = 0; i < m_SystemInputModules.Count; i++)
            {
                BaseInputModule module = m_SystemInputModules[i];
                if (module.IsModuleSupported() && module.ShouldActivateModule())
                {
                    if (m_CurrentInputModule != module)
                    {
                        ChangeEventModule(module);
                        changedModule = true;
                    }
                    break;
                }
            }

            if (m_CurrentInputModule == null)
            {
                for (int i = 0; i < m_SystemInputModules.Count; i++)
                {
                    BaseInputModule module = m_SystemInputModules[i];
                    if (module.IsModuleSupported())
                    {
                        ChangeEventModule(module);
                        changedModule = true;
                        break;
                    }
                }
            }

            if (!changedModule && m_CurrentInputModule != null)
                m_CurrentInputModule.Process();
        }

        void ChangeEventModule(BaseInputModule module)
        {
            if (m_CurrentInputModule == module)
                return;
            if (m_CurrentInputModule != null)
                m_CurrentInputModule.DeactivateModule();
            if (module != null)
                module.ActivateModule();
            m_CurrentInputModule = module;
        }

        public override string ToString()
        {
            var text = new StringBuilder();
            text.Append("Selected: ").Append(NameOf(currentSelectedGameObject)).Append("\n\n");
            text.Append(m_CurrentInputModule != null ? m_CurrentInputModule.ToString() : "No input module");
            return text.ToString();
        }
    }
}
