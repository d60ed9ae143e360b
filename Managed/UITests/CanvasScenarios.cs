using ZolvaEngine;

namespace UITests
{
    public static class CanvasScenarios
    {
        static int s_WillRenderCalls;
        static readonly Canvas.WillRenderCanvases s_Counter = () => s_WillRenderCalls++;

        public static void Subscribe()
        {
            Canvas.willRenderCanvases += s_Counter;
        }

        public static void Unsubscribe()
        {
            Canvas.willRenderCanvases -= s_Counter;
        }

        public static int WillRenderCalls()
        {
            return s_WillRenderCalls;
        }

        public static void ForceUpdate()
        {
            Canvas.ForceUpdateCanvases();
        }

        // Subscribers run in the order they were added.
        public static string SubscriberOrder()
        {
            string order = "";
            Canvas.WillRenderCanvases first = () => order += "first ";
            Canvas.WillRenderCanvases second = () => order += "second";
            Canvas.willRenderCanvases += first;
            Canvas.willRenderCanvases += second;
            Canvas.ForceUpdateCanvases();
            Canvas.willRenderCanvases -= first;
            Canvas.willRenderCanvases -= second;
            return order;
        }

        public static UIVertex SimpleVertex()
        {
            return UIVertex.simpleVert;
        }

        public static UIVertex DefaultVertex()
        {
            return new UIVertex();
        }
    }
}
