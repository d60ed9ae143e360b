using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    public static class CanvasScalerScenarios
    {
        public static CanvasScaler Add(GameObject holder)
        {
            return holder.AddComponent<CanvasScaler>();
        }

        public static void Configure(CanvasScaler scaler, int scaleMode, float scaleFactor, float referencePixelsPerUnit, int screenMatchMode,
                                     float widthHeightBlend, int physicalUnit, float dynamicPixelsPerUnit)
        {
            scaler.scaleMode = (CanvasScaler.ScaleMode)scaleMode;
            scaler.scaleFactor = scaleFactor;
            scaler.referencePixelsPerUnit = referencePixelsPerUnit;
            scaler.referenceResolution = new Vector2(800, 600);
            scaler.screenMatchMode = (CanvasScaler.ScreenMatchMode)screenMatchMode;
            scaler.widthHeightBlend = widthHeightBlend;
            scaler.physicalUnit = (CanvasScaler.Unit)physicalUnit;
            scaler.dynamicPixelsPerUnit = dynamicPixelsPerUnit;
        }
    }
}
