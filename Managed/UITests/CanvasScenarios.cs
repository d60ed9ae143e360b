using System.Collections.Generic;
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

        // Sends count simple vertices through the list form; answers what the caller's list holds
        // afterwards.
        public static int SendVertexList(CanvasRenderer renderer, int count)
        {
            List<UIVertex> vertices = new List<UIVertex>(count);
            for (int i = 0; i < count; i++)
                vertices.Add(UIVertex.simpleVert);
            renderer.SetVertices(vertices);
            return vertices.Count;
        }

        // Sends the first size vertices of an array of size simple vertices.
        public static void SendVertexArray(CanvasRenderer renderer, int size)
        {
            UIVertex[] vertices = new UIVertex[size];
            for (int i = 0; i < size; i++)
                vertices[i] = UIVertex.simpleVert;
            renderer.SetVertices(vertices, size);
        }

        public static bool GroupAcceptsPoint(CanvasGroup group, Vector2 point, Camera camera)
        {
            ICanvasRaycastFilter filter = group;
            return filter.IsRaycastLocationValid(point, camera);
        }
    }
}
