using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // Script handle of an engine particle system. An effect is usually a tree of systems, so playing
    // one starts the systems nested below it as well.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class ParticleSystem : Component
    {
        private ParticleSystem()
        {
        }

        // Waits for the frame's particle updates, then starts (or resumes) the system when its game
        // object is active.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_Play(ParticleSystem self);

        public void Play()
        {
            Play(true);
        }

        public void Play(bool withChildren)
        {
            if (!withChildren)
            {
                Internal_Play(this);
                return;
            }
            ParticleSystem[] systems = GetParticleSystems(this);
            if (systems == null)
                throw new NullReferenceException();
            for (int i = 0; i < systems.Length; ++i)
                Internal_Play(systems[i]);
        }

        // The root followed by its nested systems, depth first; null when the root is gone.
        internal static ParticleSystem[] GetParticleSystems(ParticleSystem root)
        {
            if (!root)
                return null;
            List<ParticleSystem> list = new List<ParticleSystem>();
            list.Add(root);
            CollectChildParticleSystems(root.transform, list);
            return list.ToArray();
        }

        // Depth first in sibling order; a child without a system ends its branch, so nothing below
        // it is visited.
        internal static void CollectChildParticleSystems(Transform parent, List<ParticleSystem> list)
        {
            foreach (Transform child in parent)
            {
                ParticleSystem system = child.gameObject.GetComponent<ParticleSystem>();
                if (system)
                {
                    list.Add(system);
                    CollectChildParticleSystems(child, list);
                }
            }
        }
    }
}
