using ZolvaEngine;

namespace ParticleBindingsTests
{
    // Plays systems the way game scripts do.
    public static class ParticleCalls
    {
        public static void Play(ParticleSystem system)
        {
            system.Play();
        }

        public static void PlayWithoutChildren(ParticleSystem system)
        {
            system.Play(false);
        }
    }
}
