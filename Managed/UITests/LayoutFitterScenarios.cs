using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    public static class LayoutFitterScenarios
    {
        static string V(Vector2 v)
        {
            return "(" + v.x.ToString("R") + "," + v.y.ToString("R") + ")";
        }

        public static string SizeDelta(RectTransform rect)
        {
            return V(rect.sizeDelta);
        }

        public static string AnchoredPosition(RectTransform rect)
        {
            return V(rect.anchoredPosition);
        }

        public static void SetFixedSizes(FixedLayoutElement element, float minW, float preferredW, float minH, float preferredH)
        {
            element.minW = minW;
            element.preferredW = preferredW;
            element.minH = minH;
            element.preferredH = preferredH;
        }

        public static LayoutElement AddLayoutElement(GameObject holder)
        {
            return holder.AddComponent<LayoutElement>();
        }

        public static void SetPreferredWidth(LayoutElement element, float width)
        {
            element.preferredWidth = width;
        }

        // Every value set again to what it holds.
        public static void SetSame(LayoutElement element)
        {
            element.ignoreLayout = element.ignoreLayout;
            element.minWidth = element.minWidth;
            element.minHeight = element.minHeight;
            element.preferredWidth = element.preferredWidth;
            element.preferredHeight = element.preferredHeight;
            element.flexibleWidth = element.flexibleWidth;
            element.flexibleHeight = element.flexibleHeight;
        }

        public static ContentSizeFitter AddContentSizeFitter(GameObject holder)
        {
            return holder.AddComponent<ContentSizeFitter>();
        }

        public static void SetFit(ContentSizeFitter fitter, int horizontal, int vertical)
        {
            fitter.horizontalFit = (ContentSizeFitter.FitMode)horizontal;
            fitter.verticalFit = (ContentSizeFitter.FitMode)vertical;
        }

        public static AspectRatioFitter AddAspectRatioFitter(GameObject holder)
        {
            return holder.AddComponent<AspectRatioFitter>();
        }

        public static void SetAspect(AspectRatioFitter fitter, int mode, float ratio)
        {
            fitter.aspectRatio = ratio;
            fitter.aspectMode = (AspectRatioFitter.AspectMode)mode;
        }
    }
}
