using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A component that may refuse raycasts that reach its graphic or the graphics below it.
    public interface ICanvasRaycastFilter
    {
        bool IsRaycastLocationValid(Vector2 sp, Camera eventCamera);
    }

    // Fades and gates a branch of a UI hierarchy; the engine applies its alpha, the UI library
    // reads its flags.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class CanvasGroup : Component, ICanvasRaycastFilter
    {
        public extern bool interactable
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool blocksRaycasts
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool ignoreParentGroups
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // A group that does not block raycasts refuses every point, wherever it is.
        public bool IsRaycastLocationValid(Vector2 sp, Camera eventCamera)
        {
            return blocksRaycasts;
        }
    }
}
