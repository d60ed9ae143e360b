using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // The engine's play call, declared here until ZolvaEngine.dll declares ParticleSystem.
    public static class ParticleSystem
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Internal_Play(Component self);
    }
}

namespace ParticleBindingsTests
{
    // Plays a system the way a game script does.
    public static class ParticleCalls
    {
        public static void Play(ZolvaEngine.Component system)
        {
            ZolvaEngine.ParticleSystem.Internal_Play(system);
        }
    }
}
