using System.Text;
using ZolvaEngine;
using ZolvaEngine.EventSystems;

namespace UITests
{
    public static class InputModuleScenarios
    {
        static string NameOf(Object target)
        {
            return target == null ? "null" : target.name;
        }

        public static string Direction(float x, float y, float deadZone)
        {
            return ModuleHelpersProbe.Direction(x, y, deadZone).ToString();
        }

        public static string DefaultDirection(float x, float y)
        {
            return ModuleHelpersProbe.DefaultDirection(x, y).ToString();
        }

        public static string CommonRoot(GameObject g1, GameObject g2)
        {
            return NameOf(ModuleHelpersProbe.CommonRoot(g1, g2));
        }
    }
}
