using System.Collections.Generic;
using ZolvaEngine;
using ZolvaEngine.EventSystems;

namespace UITests
{
    public static class RaycasterScenarios
    {
        static string NameOf(Object target)
        {
            return target == null ? "null" : target.name;
        }

        // The raycasters of the hit-order table by number: 0 and 1 see through cameras of depth 0
        // and 1; 2 has no camera and sort order 5; 3 sort order 5 and render order 7; 4 the depth-0
        // camera and sort order 9; 5 and 6 keep the base's priorities.
        static readonly List<BaseRaycaster> s_Keyed = new List<BaseRaycaster>();

        static void AddKeyed(GameObject holder, Camera camera, int sortPriority, int renderPriority)
        {
            TestRaycaster raycaster = holder.AddComponent<TestRaycaster>();
            raycaster.camera = camera;
            raycaster.sortPriority = sortPriority;
            raycaster.renderPriority = renderPriority;
            s_Keyed.Add(raycaster);
        }

        public static void SetUpKeyedRaycasters(GameObject holder, Camera depth0, Camera depth1)
        {
            s_Keyed.Clear();
            AddKeyed(holder, depth0, int.MinValue, int.MinValue);
            AddKeyed(holder, depth1, int.MinValue, int.MinValue);
            AddKeyed(holder, null, 5, int.MinValue);
            AddKeyed(holder, null, 5, 7);
            AddKeyed(holder, depth0, 9, int.MinValue);
            s_Keyed.Add(holder.AddComponent<PlainRaycaster>());
            s_Keyed.Add(holder.AddComponent<PlainRaycaster>());
        }

        static RaycastResult Hit(int module, int sortingLayer, int sortingOrder, int depth, float distance, float index)
        {
            return new RaycastResult { module = s_Keyed[module], sortingLayer = sortingLayer, sortingOrder = sortingOrder, depth = depth, distance = distance, index = index };
        }

        public static int Compare(int lhsModule, int lhsLayer, int lhsOrder, int lhsDepth, float lhsDistance, float lhsIndex,
                                  int rhsModule, int rhsLayer, int rhsOrder, int rhsDepth, float rhsDistance, float rhsIndex)
        {
            return EventSystem.RaycastComparer(Hit(lhsModule, lhsLayer, lhsOrder, lhsDepth, lhsDistance, lhsIndex),
                                               Hit(rhsModule, rhsLayer, rhsOrder, rhsDepth, rhsDistance, rhsIndex));
        }

        // A test raycaster on the holder that sees the given objects on the given sorting layers.
        public static void AddTestRaycaster(GameObject holder, Camera camera, GameObject first, int firstLayer, GameObject second, int secondLayer)
        {
            TestRaycaster raycaster = holder.AddComponent<TestRaycaster>();
            raycaster.camera = camera;
            raycaster.hitObjects.Add(first);
            raycaster.hitLayers.Add(firstLayer);
            if (second != null)
            {
                raycaster.hitObjects.Add(second);
                raycaster.hitLayers.Add(secondLayer);
            }
        }

        public static void EnableAgain(GameObject holder)
        {
            holder.GetComponent<TestRaycaster>().EnableAgain();
        }

        // Disabled, then registered again: the event system must skip it as inactive.
        public static void DisableButRegister(GameObject holder)
        {
            TestRaycaster raycaster = holder.GetComponent<TestRaycaster>();
            raycaster.enabled = false;
            raycaster.EnableAgain();
        }

        public static int Raycasts(GameObject holder)
        {
            return holder.GetComponent<TestRaycaster>().raycasts;
        }

        // The hits of every raycaster under a pointer, front first, into a list that held a stale hit.
        public static string RaycastAll(GameObject eventSystemHolder, float x, float y)
        {
            var results = new List<RaycastResult> { new RaycastResult() };
            var data = new PointerEventData(null);
            data.position = new Vector2(x, y);
            eventSystemHolder.GetComponent<EventSystem>().RaycastAll(data, results);
            var names = new List<string>();
            foreach (RaycastResult result in results)
                names.Add(NameOf(result.gameObject));
            return names.Count == 0 ? "-" : string.Join(" ", names.ToArray());
        }

        public static void AddPhysicsRaycaster(GameObject holder, int eventMask, bool twoDimensional)
        {
            PhysicsRaycaster raycaster = twoDimensional ? holder.AddComponent<Physics2DRaycaster>() : holder.AddComponent<PhysicsRaycaster>();
            raycaster.eventMask = eventMask;
        }

        public static string EventCamera(GameObject holder)
        {
            PhysicsRaycaster raycaster = holder.GetComponent<PhysicsRaycaster>();
            return "camera=" + NameOf(raycaster.eventCamera) + " depth=" + raycaster.depth + " mask=" + raycaster.finalEventMask;
        }

        // The raycaster's hits at a screen position, appended after one hit already in the list.
        public static string Raycast(GameObject holder, float x, float y)
        {
            return Hits(holder.GetComponent<PhysicsRaycaster>(), x, y);
        }

        // Any raycaster's hits at a screen position, appended after one hit already in the list.
        internal static string Hits(BaseRaycaster raycaster, float x, float y)
        {
            var data = new PointerEventData(null);
            data.position = new Vector2(x, y);
            var results = new List<RaycastResult> { new RaycastResult() };
            raycaster.Raycast(data, results);
            var lines = new List<string>();
            for (int i = 1; i < results.Count; i++)
            {
                RaycastResult r = results[i];
                lines.Add(NameOf(r.gameObject) + " module=" + (r.module == raycaster) + " distance=" + r.distance.ToString("0.##") + " index=" + r.index +
                          " layer=" + r.sortingLayer + " order=" + r.sortingOrder + " depth=" + r.depth + " at=" + r.worldPosition + " normal=" + r.worldNormal);
            }
            return lines.Count == 0 ? "-" : string.Join(" | ", lines.ToArray());
        }
    }
}
