using System;
using System.Collections.Generic;
using ZolvaEngine.Events;

namespace ZolvaEngine.UI
{
    // Lays out the subtree under one layout root when the canvas update registry runs its Layout
    // stage: horizontal sizes bottom-up, horizontal control top-down, then the same vertically, so
    // every width is final before a height is asked. A value boxed in the registry's layout queue;
    // two rebuilders of one rect transform are equal, so the queue holds one per root.
    public struct LayoutRebuilder : ICanvasElement, IEquatable<LayoutRebuilder>
    {
        readonly RectTransform m_ToRebuild;
        // The rect transform's hash changes when it is destroyed; the queue needs the one it stored.
        readonly int m_CachedHashFromTransform;

        static readonly Predicate<Component> s_IsInactive = IsInactiveBehaviour;
        static readonly ZolvaAction<Component> s_CalculateHorizontal = e => ((ILayoutElement)e).CalculateLayoutInputHorizontal();
        static readonly ZolvaAction<Component> s_SetHorizontal = e => ((ILayoutController)e).SetLayoutHorizontal();
        static readonly ZolvaAction<Component> s_CalculateVertical = e => ((ILayoutElement)e).CalculateLayoutInputVertical();
        static readonly ZolvaAction<Component> s_SetVertical = e => ((ILayoutController)e).SetLayoutVertical();

        const string k_Description = "(Layout Rebuilder for) ";

        static LayoutRebuilder()
        {
            RectTransform.reapplyDrivenProperties += OnReapplyDrivenProperties;
        }

        // A null rect transform raises the null-reference error.
        public LayoutRebuilder(RectTransform controller)
        {
            m_CachedHashFromTransform = controller.GetHashCode();
            m_ToRebuild = controller;
        }

        static void OnReapplyDrivenProperties(RectTransform driven)
        {
            RequestLayoutRebuild(driven);
        }

        public Transform transform
        {
            get { return m_ToRebuild; }
        }

        public bool IsDestroyed()
        {
            return m_ToRebuild == null;
        }

        public void Rebuild(CanvasUpdate executing)
        {
            if (executing != CanvasUpdate.Layout)
                return;
            CalculateLayoutInputs(m_ToRebuild, s_CalculateHorizontal);
            ApplyLayoutControllers(m_ToRebuild, s_SetHorizontal);
            CalculateLayoutInputs(m_ToRebuild, s_CalculateVertical);
            ApplyLayoutControllers(m_ToRebuild, s_SetVertical);
        }

        // Queues the outermost enclosing layout group of rect, or rect itself when it has a layout
        // controller and sits in no group; nothing otherwise. A null or destroyed rect is ignored.
        public static void RequestLayoutRebuild(RectTransform rect)
        {
            if (rect == null)
                return;
            RectTransform root = rect;
            while (true)
            {
                RectTransform parent = root.parent as RectTransform;
                if (!HasLayoutGroup(parent))
                    break;
                root = parent;
            }
            if (root == rect && !HasLayoutController(rect))
                return;
            QueueLayoutRoot(root);
        }

        static void QueueLayoutRoot(RectTransform root)
        {
            if (root == null)
                return;
            CanvasUpdateRegistry.RegisterForLayoutRebuild(new LayoutRebuilder(root));
        }

        static bool HasLayoutGroup(RectTransform rect)
        {
            return HasActiveComponent(rect, typeof(ILayoutGroup));
        }

        static bool HasLayoutController(RectTransform rect)
        {
            return HasActiveComponent(rect, typeof(ILayoutController));
        }

        static bool HasActiveComponent(RectTransform rect, Type type)
        {
            if (rect == null)
                return false;
            List<Component> components = ComponentListPool.Get();
            rect.GetComponents(type, components);
            RemoveInactiveBehaviours(components);
            bool any = components.Count > 0;
            ComponentListPool.Release(components);
            return any;
        }

        // Keeps the order of the rest; components that are not behaviours always stay.
        internal static void RemoveInactiveBehaviours(List<Component> components)
        {
            components.RemoveAll(s_IsInactive);
        }

        // A behaviour that is switched off or whose game object is inactive.
        internal static bool IsInactiveBehaviour(Component component)
        {
            Behaviour behaviour = component as Behaviour;
            return ((object)behaviour) != null && (!behaviour.enabled || !behaviour.isActiveAndEnabled);
        }

        // Children before the rect's own elements; a subtree under a rect with no active layout
        // element is not visited.
        static void CalculateLayoutInputs(RectTransform rect, ZolvaAction<Component> action)
        {
            if (rect == null)
                return;
            List<Component> components = ComponentListPool.Get();
            rect.GetComponents(typeof(ILayoutElement), components);
            RemoveInactiveBehaviours(components);
            if (components.Count > 0)
            {
                // Input passes only measure, so the count is asked once.
                int childCount = rect.childCount;
                for (int i = 0; i < childCount; i++)
                    CalculateLayoutInputs(rect.GetChild(i) as RectTransform, action);
                for (int i = 0; i < components.Count; i++)
                    action(components[i]);
            }
            ComponentListPool.Release(components);
        }

        // The rect's self controllers, then its other controllers, then its children.
        static void ApplyLayoutControllers(RectTransform rect, ZolvaAction<Component> action)
        {
            if (rect == null)
                return;
            List<Component> components = ComponentListPool.Get();
            rect.GetComponents(typeof(ILayoutController), components);
            RemoveInactiveBehaviours(components);
            if (components.Count > 0)
            {
                for (int i = 0; i < components.Count; i++)
                {
                    if (components[i] is ILayoutSelfController)
                        action(components[i]);
                }
                for (int i = 0; i < components.Count; i++)
                {
                    if (!(components[i] is ILayoutSelfController))
                        action(components[i]);
                }
                for (int i = 0; i < rect.childCount; i++)
                    ApplyLayoutControllers(rect.GetChild(i) as RectTransform, action);
            }
            ComponentListPool.Release(components);
        }

        public bool Equals(LayoutRebuilder other)
        {
            return m_ToRebuild == other.m_ToRebuild;
        }

        public override bool Equals(object obj)
        {
            return obj is LayoutRebuilder && Equals((LayoutRebuilder)obj);
        }

        public override int GetHashCode()
        {
            return m_CachedHashFromTransform;
        }

        public override string ToString()
        {
            return k_Description + m_ToRebuild;
        }
    }
}
