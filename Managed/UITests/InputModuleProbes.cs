using ZolvaEngine;
using ZolvaEngine.EventSystems;

namespace UITests
{
    // The shared helpers of the module base, which only modules may call.
    public class ModuleHelpersProbe : BaseInputModule
    {
        public override void Process()
        {
        }

        public static MoveDirection Direction(float x, float y, float deadZone)
        {
            return DetermineMoveDirection(x, y, deadZone);
        }

        public static MoveDirection DefaultDirection(float x, float y)
        {
            return DetermineMoveDirection(x, y);
        }

        public static GameObject CommonRoot(GameObject g1, GameObject g2)
        {
            return FindCommonRoot(g1, g2);
        }
    }
}
