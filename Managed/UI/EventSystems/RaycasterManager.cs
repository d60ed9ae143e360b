using System.Collections.Generic;

namespace ZolvaEngine.EventSystems
{
    // The enabled raycasters in registration order. Registration does not check activity: the
    // event system skips inactive raycasters when it asks them.
    internal static class RaycasterManager
    {
        static readonly List<BaseRaycaster> s_Raycasters = new List<BaseRaycaster>();

        public static void AddRaycaster(BaseRaycaster baseRaycaster)
        {
            if (s_Raycasters.Contains(baseRaycaster))
                return;
            s_Raycasters.Add(baseRaycaster);
        }

        public static List<BaseRaycaster> GetRaycasters()
        {
            return s_Raycasters;
        }

        public static void RemoveRaycaster(BaseRaycaster baseRaycaster)
        {
            s_Raycasters.Remove(baseRaycaster);
        }
    }
}
