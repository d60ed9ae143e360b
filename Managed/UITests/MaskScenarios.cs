using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    public static class MaskScenarios
    {
        public static void AddMask(GameObject holder, bool showMaskGraphic)
        {
            holder.AddComponent<Mask>().showMaskGraphic = showMaskGraphic;
        }

        public static void SetMaskEnabled(GameObject holder, bool enabled)
        {
            holder.GetComponent<Mask>().enabled = enabled;
        }

        public static void SetShowMaskGraphic(GameObject holder, bool show)
        {
            holder.GetComponent<Mask>().showMaskGraphic = show;
        }

        // The instance ID of the material the graphic reads, 0 for none.
        public static int Material(Graphic graphic)
        {
            Material material = graphic.material;
            return material == null ? 0 : material.GetInstanceID();
        }

        public static int MaterialForRendering(Graphic graphic)
        {
            Material material = graphic.materialForRendering;
            return material == null ? 0 : material.GetInstanceID();
        }

        public static void SetMaterial(Graphic graphic, Material material)
        {
            graphic.material = material;
        }

        public static void SetMaskable(MaskableGraphic graphic, bool maskable)
        {
            graphic.maskable = maskable;
        }

        public static void ReEnable(MaskableGraphic graphic)
        {
            graphic.enabled = false;
            graphic.enabled = true;
        }

        public static void Destroy(Object target)
        {
            Misc.Destroy(target);
        }

        public static string ParentName(GameObject child)
        {
            return child.transform.parent == null ? "none" : child.transform.parent.name;
        }
    }
}
