using System.Collections.Generic;

namespace ZolvaEngine.UI
{
    // The shared stencil copies of materials, one per (base material, stencil reference), counted
    // by their holders and destroyed with the last. Main thread only.
    public static class StencilMaterial
    {
        // The shader properties of "UI/Default" that masking writes: the stencil reference, and
        // the stencil comparison, which masked graphics set to "equal" (3).
        internal const string k_StencilProperty = "_Stencil";
        internal const string k_StencilCompProperty = "_StencilComp";
        const int k_CompareEqual = 3;

        const string k_CopyName = "Stencil Id:{0}, {1}";
        const string k_NoStencil = "The material {0} has no {1} property: graphics using it cannot be masked and draw unmasked.";

        class MatEntry
        {
            public Material baseMat;
            public Material customMat;
            public int count;
            public int stencilID;
        }

        static readonly List<MatEntry> m_List = new List<MatEntry>();

        // The copy of baseMat with the given stencil reference, shared and counted; null for a
        // reference below 1, a missing base, or a base whose shader has no stencil reference.
        public static Material Add(Material baseMat, int stencilID)
        {
            if (stencilID <= 0 || baseMat == null)
                return null;
            if (!baseMat.HasProperty(k_StencilProperty))
            {
                Debug.LogWarning(string.Format(k_NoStencil, baseMat.name, k_StencilProperty), baseMat);
                return null;
            }
            for (int i = 0; i < m_List.Count; ++i)
            {
                MatEntry existing = m_List[i];
                if (existing.baseMat == baseMat && existing.stencilID == stencilID)
                {
                    ++existing.count;
                    return existing.customMat;
                }
            }

            var entry = new MatEntry();
            entry.count = 1;
            entry.baseMat = baseMat;
            entry.customMat = new Material(baseMat);
            entry.customMat.name = string.Format(k_CopyName, stencilID, baseMat.name);
            entry.customMat.hideFlags = HideFlags.HideAndDontSave;
            entry.stencilID = stencilID;
            if (baseMat.HasProperty(k_StencilCompProperty))
                entry.customMat.SetInt(k_StencilCompProperty, k_CompareEqual);
            entry.customMat.SetInt(k_StencilProperty, stencilID);
            m_List.Add(entry);
            return entry.customMat;
        }

        public static void Remove(Material customMat)
        {
            if (customMat == null)
                return;
            for (int i = 0; i < m_List.Count; ++i)
            {
                MatEntry entry = m_List[i];
                if (entry.customMat != customMat)
                    continue;
                if (--entry.count == 0)
                {
                    Misc.DestroyImmediate(entry.customMat);
                    entry.baseMat = null;
                    m_List.RemoveAt(i);
                }
                return;
            }
        }
    }
}
