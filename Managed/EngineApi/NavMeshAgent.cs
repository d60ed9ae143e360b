using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // Walks its game object on the navigation mesh, steering round other agents and obstacles.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class NavMeshAgent : Behaviour
    {
        private NavMeshAgent()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_SetDestination(NavMeshAgent self, ref Vector3 target);

        // Sends the agent towards target; false when the agent is not on the mesh, the target is
        // not a finite point, or the mesh has no polygon near it.
        public bool SetDestination(Vector3 target)
        {
            return INTERNAL_CALL_SetDestination(this, ref target);
        }
    }
}
