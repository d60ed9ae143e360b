using System;
using System.Runtime.CompilerServices;

namespace ZolvaEngine
{
    // Assets the build stored under a path in the resource folders.
    public sealed class Resources
    {
        public static Object Load(string path)
        {
            return Load(path, typeof(Object));
        }

        // The first asset at path (letters A-Z fold to lower case) that is a type, or that is a game
        // object carrying a type component, which is then the answer; null when none fits.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object Load(string path, Type systemTypeInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AsyncOperation UnloadUnusedAssets();
    }
}
