using System;
using ZolvaEngine;
using Object = ZolvaEngine.Object;

namespace BindingsTests
{
    // Loads assets of bundles for the engine-side tests.
    public static class AssetBundleCalls
    {
        public static Object LoadGameObject(AssetBundle bundle, string name)
        {
            return bundle.LoadAsset(name, typeof(GameObject));
        }

        public static Object LoadTransform(AssetBundle bundle, string name)
        {
            return bundle.LoadAsset(name, typeof(Transform));
        }

        public static Object LoadAny(AssetBundle bundle, string name)
        {
            return bundle.LoadAsset(name, typeof(Object));
        }

        public static Object LoadWithoutType(AssetBundle bundle, string name)
        {
            return bundle.LoadAsset(name, null);
        }

        public static Object[] LoadAllComponents(AssetBundle bundle, string name)
        {
            return bundle.LoadAssetWithSubAssets_Internal(name, typeof(Component));
        }

        public static Object[] LoadEverything(AssetBundle bundle)
        {
            return bundle.LoadAssetWithSubAssets_Internal("", typeof(Object));
        }

        public static Object[] LoadWithNullType(AssetBundle bundle)
        {
            return bundle.LoadAssetWithSubAssets_Internal("", null);
        }
    }
}
