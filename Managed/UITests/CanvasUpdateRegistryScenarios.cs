using System;
using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    // A queueable element that writes "name.Stage" to the event log for each stage it is rebuilt in,
    // runs the scenario's step inside its rebuild and can fail at one stage.
    public class RecordingElement : MonoBehaviour, ICanvasElement
    {
        public CanvasUpdate failAt = CanvasUpdate.MaxUpdateValue;
        public Action<CanvasUpdate> during;

        public void Rebuild(CanvasUpdate executing)
        {
            EventLog.Add(name + "." + executing);
            if (during != null)
                during(executing);
            if (executing == failAt)
                throw new InvalidOperationException(name + " failed at " + executing);
        }

        public bool IsDestroyed()
        {
            return this == null;
        }
    }

    public static class CanvasUpdateRegistryScenarios
    {
        public static void RegisterLayout(RecordingElement element)
        {
            CanvasUpdateRegistry.RegisterForLayoutRebuild(element);
        }

        public static void RegisterGraphic(RecordingElement element)
        {
            CanvasUpdateRegistry.RegisterForGraphicRebuild(element);
        }

        public static void Unregister(RecordingElement element)
        {
            CanvasUpdateRegistry.UnregisterFromRebuild(element);
        }

        public static void Destroy(RecordingElement element)
        {
            ZolvaEngine.Object.DestroyImmediate(element);
        }

        public static void FailAt(RecordingElement element, int stage)
        {
            element.failAt = (CanvasUpdate)stage;
        }

        // At the given stage the element destroys itself and then fails.
        public static void DestroyAndFailAt(RecordingElement element, int stage)
        {
            element.failAt = (CanvasUpdate)stage;
            element.during = executing => {
                if (executing == (CanvasUpdate)stage)
                    ZolvaEngine.Object.DestroyImmediate(element);
            };
        }

        // At the given stage the element queues `late` for a layout rebuild.
        public static void QueueLayoutDuring(RecordingElement element, int stage, RecordingElement late)
        {
            element.during = executing => {
                if (executing == (CanvasUpdate)stage)
                    CanvasUpdateRegistry.RegisterForLayoutRebuild(late);
            };
        }

        // At the given stage the element asks for a graphic rebuild of itself and of `other`.
        public static void QueueGraphicDuring(RecordingElement element, int stage, RecordingElement other)
        {
            element.during = executing => {
                if (executing != (CanvasUpdate)stage)
                    return;
                CanvasUpdateRegistry.RegisterForGraphicRebuild(element);
                CanvasUpdateRegistry.RegisterForGraphicRebuild(other);
            };
        }

        // At the given stage the element takes `other` out of both queues.
        public static void UnregisterDuring(RecordingElement element, int stage, RecordingElement other)
        {
            element.during = executing => {
                if (executing == (CanvasUpdate)stage)
                    CanvasUpdateRegistry.UnregisterFromRebuild(other);
            };
        }

        // At every stage the element logs which pass the registry says it is in.
        public static void LogFlags(RecordingElement element)
        {
            element.during = executing => EventLog.Add("layout=" + CanvasUpdateRegistry.IsRebuildingLayout() + ",graphics=" + CanvasUpdateRegistry.IsRebuildingGraphics());
        }

        public static string Flags()
        {
            return "layout=" + CanvasUpdateRegistry.IsRebuildingLayout() + ",graphics=" + CanvasUpdateRegistry.IsRebuildingGraphics();
        }
    }
}
