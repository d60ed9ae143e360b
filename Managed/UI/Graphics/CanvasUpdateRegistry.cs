using System;
using ZolvaEngine.UI.Collections;

namespace ZolvaEngine.UI
{
    // Where dirty UI elements wait for their rebuild. Once a frame, just before the canvases render,
    // everything queued is rebuilt: the layout queue first (parents before children), then the
    // graphic queue, so geometry is only made from the frame's final sizes. An element queued twice
    // is rebuilt once. The registry holds the elements by reference and owns none of them; it lives
    // as long as the managed runtime. Main thread only.
    public class CanvasUpdateRegistry
    {
        static CanvasUpdateRegistry s_Instance;

        bool m_PerformingLayoutUpdate;
        bool m_PerformingGraphicUpdate;

        readonly IndexedSet<ICanvasElement> m_LayoutRebuildQueue = new IndexedSet<ICanvasElement>();
        readonly IndexedSet<ICanvasElement> m_GraphicRebuildQueue = new IndexedSet<ICanvasElement>();

        static readonly Comparison<ICanvasElement> s_SortLayoutFunction = CompareByAncestorCount;
        static Predicate<ICanvasElement> s_PurgePredicate;

        const string k_GraphicRebuildRefused = "{0} asked for a graphic rebuild while the graphic rebuild stages run; it is not queued.";
        const string k_RemovalRefused = "{0} asked to leave a rebuild queue while that queue's stages run; it stays queued.";

        protected CanvasUpdateRegistry()
        {
            // The only caller of the pass: the engine raises this once a frame, after late update.
            Canvas.willRenderCanvases += PerformUpdate;
        }

        public static CanvasUpdateRegistry instance
        {
            get
            {
                if (s_Instance == null)
                    s_Instance = new CanvasUpdateRegistry();
                return s_Instance;
            }
        }

        // Allowed at any time: an element queued during the layout stages gets the stages still to run.
        public static void RegisterForLayoutRebuild(ICanvasElement element)
        {
            instance.m_LayoutRebuildQueue.Add(element);
        }

        // Refused during the graphic stages, so a graphic dirtied by its own rebuild is not rebuilt again.
        public static void RegisterForGraphicRebuild(ICanvasElement element)
        {
            CanvasUpdateRegistry registry = instance;
            if (registry.m_PerformingGraphicUpdate)
            {
                Debug.LogError(string.Format(k_GraphicRebuildRefused, element));
                return;
            }
            registry.m_GraphicRebuildQueue.Add(element);
        }

        // Each queue refuses on its own: a removal during the layout stages still leaves the graphic queue.
        public static void UnregisterFromRebuild(ICanvasElement element)
        {
            CanvasUpdateRegistry registry = instance;
            RemoveUnlessWalking(registry.m_LayoutRebuildQueue, registry.m_PerformingLayoutUpdate, element);
            RemoveUnlessWalking(registry.m_GraphicRebuildQueue, registry.m_PerformingGraphicUpdate, element);
        }

        public static bool IsRebuildingLayout()
        {
            return instance.m_PerformingLayoutUpdate;
        }

        public static bool IsRebuildingGraphics()
        {
            return instance.m_PerformingGraphicUpdate;
        }

        static void RemoveUnlessWalking(IndexedSet<ICanvasElement> queue, bool walking, ICanvasElement element)
        {
            if (walking)
            {
                Debug.LogError(string.Format(k_RemovalRefused, element));
                return;
            }
            queue.Remove(element);
        }

        void PerformUpdate()
        {
            if (s_PurgePredicate == null)
                s_PurgePredicate = element => element == null || element.IsDestroyed();
            m_LayoutRebuildQueue.RemoveAll(s_PurgePredicate);
            m_GraphicRebuildQueue.RemoveAll(s_PurgePredicate);

            // Whatever escapes a pass, the queues are emptied and the flags lowered: a flag left
            // raised would refuse every registration until the next pass.
            m_PerformingLayoutUpdate = true;
            try
            {
                m_LayoutRebuildQueue.Sort(s_SortLayoutFunction);
                for (int stage = (int)CanvasUpdate.PreLayout; stage <= (int)CanvasUpdate.PostLayout; stage++)
                    RunStage(m_LayoutRebuildQueue, (CanvasUpdate)stage);
            }
            finally
            {
                m_LayoutRebuildQueue.Clear();
                m_PerformingLayoutUpdate = false;
            }

            m_PerformingGraphicUpdate = true;
            try
            {
                for (int stage = (int)CanvasUpdate.PreRender; stage <= (int)CanvasUpdate.LatePreRender; stage++)
                    RunStage(m_GraphicRebuildQueue, (CanvasUpdate)stage);
            }
            finally
            {
                m_GraphicRebuildQueue.Clear();
                m_PerformingGraphicUpdate = false;
            }
        }

        // The count is read on every step, so an element queued during the walk is reached in it.
        // One element's failure is logged and the walk goes on.
        static void RunStage(IndexedSet<ICanvasElement> queue, CanvasUpdate stage)
        {
            for (int i = 0; i < queue.Count; i++)
            {
                ICanvasElement element = queue[i];
                try
                {
                    if (IsValidForUpdate(element))
                        element.Rebuild(stage);
                }
                catch (Exception e)
                {
                    // An element that destroyed itself in its rebuild has no transform left to
                    // read, and reading it would throw out of the catch.
                    Debug.LogException(e, IsValidForUpdate(element) ? element.transform : null);
                }
            }
        }

        // An engine object answers for itself: a destroyed one counts as missing.
        static bool IsValidForUpdate(ICanvasElement element)
        {
            if (element == null)
                return false;
            Object engineObject = element as Object;
            return ((object)engineObject) == null || engineObject != null;
        }

        static int CountAncestors(Transform child)
        {
            if (child == null)
                return 0;
            int count = 0;
            for (Transform parent = child.parent; parent != null; parent = parent.parent)
                count++;
            return count;
        }

        static int CompareByAncestorCount(ICanvasElement a, ICanvasElement b)
        {
            return CountAncestors(a.transform) - CountAncestors(b.transform);
        }
    }
}
