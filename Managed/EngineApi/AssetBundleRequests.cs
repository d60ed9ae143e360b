using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZolvaEngine
{
    // The load of one asset of a bundle, yielded while it runs; the asset is looked up by name and type
    // once asked for.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundleRequest : AsyncOperation
    {
#pragma warning disable 649
        internal AssetBundle m_AssetBundle;
        internal string m_Path;
        internal Type m_Type;
#pragma warning restore 649

        public Object asset
        {
            get { return m_AssetBundle.LoadAsset(m_Path, m_Type); }
        }

        public Object[] allAssets
        {
            get { return m_AssetBundle.LoadAssetWithSubAssets_Internal(m_Path, m_Type); }
        }
    }

    // The creation of a bundle from downloaded or stored data.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundleCreateRequest : AsyncOperation
    {
        // Null while the operation has produced no bundle.
        public extern AssetBundle assetBundle
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Loads the bundle even when it was built for another runtime.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DisableCompatibilityChecks();
    }
}
