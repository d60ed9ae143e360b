using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // A packaged set of assets; its assets load by the name they were packaged under and by type.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundle : Object
    {
        private AssetBundle()
        {
        }

        // The first asset stored under name whose type is type or derives from it, loaded with what
        // it needs; null when none fits.
        public Object LoadAsset(string name, Type type)
        {
            if (name == null)
                throw new NullReferenceException("The name of the asset to load must not be null.");
            if (name.Length == 0)
                throw new ArgumentException("The name of the asset to load must not be empty.");
            if (type == null)
                throw new NullReferenceException("The type of the asset to load must not be null.");
            return LoadAsset_Internal(name, type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Object LoadAsset_Internal(string name, Type type);

        // Every asset stored under name (every asset of the bundle for an empty name) whose type
        // fits, one element per stored entry.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object[] LoadAssetWithSubAssets_Internal(string name, Type type);
    }
}
