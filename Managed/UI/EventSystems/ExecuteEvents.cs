using System;
using System.Collections.Generic;
using ZolvaEngine.UI;

namespace ZolvaEngine.EventSystems
{
    // Delivers one UI event to the handler components of a game object, and finds from an object
    // up through its parents the first that handles an event. Receivers are isolated from each
    // other: what one handler raises is logged and the next still runs. Lists come from pools, so
    // a warm delivery allocates nothing. Main thread only.
    public static class ExecuteEvents
    {
        public delegate void EventFunction<T1>(T1 handler, BaseEventData eventData);

        static readonly EventFunction<IPointerEnterHandler> s_PointerEnterHandler = Execute;
        static readonly EventFunction<IPointerExitHandler> s_PointerExitHandler = Execute;
        static readonly EventFunction<IPointerDownHandler> s_PointerDownHandler = Execute;
        static readonly EventFunction<IPointerUpHandler> s_PointerUpHandler = Execute;
        static readonly EventFunction<IPointerClickHandler> s_PointerClickHandler = Execute;
        static readonly EventFunction<IInitializePotentialDragHandler> s_InitializePotentialDragHandler = Execute;
        static readonly EventFunction<IBeginDragHandler> s_BeginDragHandler = Execute;
        static readonly EventFunction<IDragHandler> s_DragHandler = Execute;
        static readonly EventFunction<IEndDragHandler> s_EndDragHandler = Execute;
        static readonly EventFunction<IDropHandler> s_DropHandler = Execute;
        static readonly EventFunction<IScrollHandler> s_ScrollHandler = Execute;
        static readonly EventFunction<IUpdateSelectedHandler> s_UpdateSelectedHandler = Execute;
        static readonly EventFunction<ISelectHandler> s_SelectHandler = Execute;
        static readonly EventFunction<IDeselectHandler> s_DeselectHandler = Execute;
        static readonly EventFunction<IMoveHandler> s_MoveHandler = Execute;
        static readonly EventFunction<ISubmitHandler> s_SubmitHandler = Execute;
        static readonly EventFunction<ICancelHandler> s_CancelHandler = Execute;

        static readonly ObjectPool<List<IEventSystemHandler>> s_HandlerListPool = new ObjectPool<List<IEventSystemHandler>>(null, l => l.Clear());

        // Each bubbling walks a chain of its own: a handler that bubbles another event meanwhile
        // must not refill the list an outer walk is still reading.
        static readonly ObjectPool<List<Transform>> s_ChainListPool = new ObjectPool<List<Transform>>(null, l => l.Clear());

        public static T ValidateEventData<T>(BaseEventData data) where T : class
        {
            T converted = data as T;
            if (converted == null)
                throw new ArgumentException(String.Format("Invalid type: {0} passed to event expecting {1}", data == null ? "null" : data.GetType().ToString(), typeof(T)));
            return converted;
        }

        static void Execute(IPointerEnterHandler handler, BaseEventData eventData)
        {
            handler.OnPointerEnter(ValidateEventData<PointerEventData>(eventData));
        }

        static void Execute(IPointerExitHandler handler, BaseEventData eventData)
        {
            handler.OnPointerExit(ValidateEventData<PointerEventData>(eventData));
        }

        static void Execute(IPointerDownHandler handler, BaseEventData eventData)
        {
            handler.OnPointerDown(ValidateEventData<PointerEventData>(eventData));
        }

        static void Execute(IPointerUpHandler handler, BaseEventData eventData)
        {
            handler.OnPointerUp(ValidateEventData<PointerEventData>(eventData));
        }

        static void Execute(IPointerClickHandler handler, BaseEventData eventData)
        {
            handler.OnPointerClick(ValidateEventData<PointerEventData>(eventData));
        }

        static void Execute(IInitializePotentialDragHandler handler, BaseEventData eventData)
        {
            handler.OnInitializePotentialDrag(ValidateEventData<PointerEventData>(eventData));
        }

        static void Execute(IBeginDragHandler handler, BaseEventData eventData)
        {
            handler.OnBeginDrag(ValidateEventData<PointerEventData>(eventData));
        }

        static void Execute(IDragHandler handler, BaseEventData eventData)
        {
            handler.OnDrag(ValidateEventData<PointerEventData>(eventData));
        }

        static void Execute(IEndDragHandler handler, BaseEventData eventData)
        {
            handler.OnEndDrag(ValidateEventData<PointerEventData>(eventData));
        }

        static void Execute(IDropHandler handler, BaseEventData eventData)
        {
            handler.OnDrop(ValidateEventData<PointerEventData>(eventData));
        }

        static void Execute(IScrollHandler handler, BaseEventData eventData)
        {
            handler.OnScroll(ValidateEventData<PointerEventData>(eventData));
        }

        static void Execute(IUpdateSelectedHandler handler, BaseEventData eventData)
        {
            handler.OnUpdateSelected(eventData);
        }

        static void Execute(ISelectHandler handler, BaseEventData eventData)
        {
            handler.OnSelect(eventData);
        }

        static void Execute(IDeselectHandler handler, BaseEventData eventData)
        {
            handler.OnDeselect(eventData);
        }

        static void Execute(IMoveHandler handler, BaseEventData eventData)
        {
            handler.OnMove(ValidateEventData<AxisEventData>(eventData));
        }

        static void Execute(ISubmitHandler handler, BaseEventData eventData)
        {
            handler.OnSubmit(eventData);
        }

        static void Execute(ICancelHandler handler, BaseEventData eventData)
        {
            handler.OnCancel(eventData);
        }

        public static EventFunction<IPointerEnterHandler> pointerEnterHandler
        {
            get { return s_PointerEnterHandler; }
        }

        public static EventFunction<IPointerExitHandler> pointerExitHandler
        {
            get { return s_PointerExitHandler; }
        }

        public static EventFunction<IPointerDownHandler> pointerDownHandler
        {
            get { return s_PointerDownHandler; }
        }

        public static EventFunction<IPointerUpHandler> pointerUpHandler
        {
            get { return s_PointerUpHandler; }
        }

        public static EventFunction<IPointerClickHandler> pointerClickHandler
        {
            get { return s_PointerClickHandler; }
        }

        public static EventFunction<IInitializePotentialDragHandler> initializePotentialDragHandler
        {
            get { return s_InitializePotentialDragHandler; }
        }

        public static EventFunction<IBeginDragHandler> beginDragHandler
        {
            get { return s_BeginDragHandler; }
        }

        public static EventFunction<IDragHandler> dragHandler
        {
            get { return s_DragHandler; }
        }

        public static EventFunction<IEndDragHandler> endDragHandler
        {
            get { return s_EndDragHandler; }
        }

        public static EventFunction<IDropHandler> dropHandler
        {
            get { return s_DropHandler; }
        }

        public static EventFunction<IScrollHandler> scrollHandler
        {
            get { return s_ScrollHandler; }
        }

        public static EventFunction<IUpdateSelectedHandler> updateSelectedHandler
        {
            get { return s_UpdateSelectedHandler; }
        }

        public static EventFunction<ISelectHandler> selectHandler
        {
            get { return s_SelectHandler; }
        }

        public static EventFunction<IDeselectHandler> deselectHandler
        {
            get { return s_DeselectHandler; }
        }

        public static EventFunction<IMoveHandler> moveHandler
        {
            get { return s_MoveHandler; }
        }

        public static EventFunction<ISubmitHandler> submitHandler
        {
            get { return s_SubmitHandler; }
        }

        public static EventFunction<ICancelHandler> cancelHandler
        {
            get { return s_CancelHandler; }
        }

        static void GetEventChain(GameObject root, IList<Transform> eventChain)
        {
            eventChain.Clear();
            if (root == null)
                return;
            Transform t = root.transform;
            while (t != null)
            {
                eventChain.Add(t);
                t = t.parent;
            }
        }

        // Whether the target had at least one handler of T, not whether they succeeded. The
        // receivers are found once; a handler may destroy, disable or deactivate the ones after it,
        // and those are no longer told.
        public static bool Execute<T>(GameObject target, BaseEventData eventData, EventFunction<T> functor) where T : IEventSystemHandler
        {
            List<IEventSystemHandler> internalHandlers = s_HandlerListPool.Get();
            GetEventList<T>(target, internalHandlers);
            for (int i = 0; i < internalHandlers.Count; i++)
            {
                if (i > 0 && !IsStillReceiver<T>(internalHandlers[i]))
                    continue;
                T handler;
                try
                {
                    handler = (T)internalHandlers[i];
                }
                catch (Exception e)
                {
                    IEventSystemHandler received = internalHandlers[i];
                    Debug.LogException(new Exception(String.Format("Type {0} expected {1} received.", typeof(T).Name, received.GetType().Name), e));
                    continue;
                }
                try
                {
                    functor(handler, eventData);
                }
                catch (Exception e)
                {
                    Debug.LogException(e);
                }
            }
            int handlerCount = internalHandlers.Count;
            s_HandlerListPool.Release(internalHandlers);
            return handlerCount > 0;
        }

        // The game object that handled the event, from the root upward; null when none did.
        public static GameObject ExecuteHierarchy<T>(GameObject root, BaseEventData eventData, EventFunction<T> callbackFunction) where T : IEventSystemHandler
        {
            List<Transform> chain = s_ChainListPool.Get();
            GetEventChain(root, chain);
            GameObject handledBy = null;
            for (int i = 0; i < chain.Count; i++)
            {
                GameObject candidate = chain[i].gameObject;
                if (Execute(candidate, eventData, callbackFunction))
                {
                    handledBy = candidate;
                    break;
                }
            }
            s_ChainListPool.Release(chain);
            return handledBy;
        }

        static bool ShouldSendToComponent<T>(Component component) where T : IEventSystemHandler
        {
            if (!(component is T))
                return false;
            Behaviour behaviour = component as Behaviour;
            if (behaviour != null)
                return behaviour.enabled && behaviour.isActiveAndEnabled;
            return true;
        }

        // A receiver found before an earlier handler ran: still alive, enabled and on an active object.
        static bool IsStillReceiver<T>(IEventSystemHandler handler) where T : IEventSystemHandler
        {
            Component component = handler as Component;
            if ((object)component == null)
                return true;
            return component != null && component.gameObject.activeInHierarchy && ShouldSendToComponent<T>(component);
        }

        // The receivers of T on the object, in component order; none on a null or inactive object.
        static void GetEventList<T>(GameObject go, IList<IEventSystemHandler> results) where T : IEventSystemHandler
        {
            if (results == null)
                throw new ArgumentException("Results array is null", "results");
            if (go == null || !go.activeInHierarchy)
                return;
            List<Component> components = ComponentListPool.Get();
            go.GetComponents(components);
            for (int i = 0; i < components.Count; i++)
            {
                if (ShouldSendToComponent<T>(components[i]))
                    results.Add(components[i] as IEventSystemHandler);
            }
            ComponentListPool.Release(components);
        }

        public static bool CanHandleEvent<T>(GameObject go) where T : IEventSystemHandler
        {
            List<IEventSystemHandler> internalHandlers = s_HandlerListPool.Get();
            GetEventList<T>(go, internalHandlers);
            int handlerCount = internalHandlers.Count;
            s_HandlerListPool.Release(internalHandlers);
            return handlerCount != 0;
        }

        // The first object from the root upward with a receiver of T; null when there is none.
        public static GameObject GetEventHandler<T>(GameObject root) where T : IEventSystemHandler
        {
            if (root == null)
                return null;
            Transform t = root.transform;
            while (t != null)
            {
                if (CanHandleEvent<T>(t.gameObject))
                    return t.gameObject;
                t = t.parent;
            }
            return null;
        }
    }
}
