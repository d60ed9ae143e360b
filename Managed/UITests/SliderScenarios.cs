using ZolvaEngine;
using ZolvaEngine.UI;

namespace UITests
{
    public static class SliderScenarios
    {
        static string F(float value)
        {
            return ValueLog.F(value);
        }

        // The fill and handle hang from the slider's own rect; the handle reaches width x 0 beyond
        // its anchors (a 20 pixel knob on the 20 pixel high track), the fill exactly spans its anchors.
        public static void Configure(Slider slider, RectTransform fill, RectTransform handle, float handleWidth, int direction)
        {
            fill.sizeDelta = Vector2.zero;
            handle.sizeDelta = new Vector2(handleWidth, 0f);
            slider.fillRect = fill;
            slider.handleRect = handle;
            slider.direction = (Slider.Direction)direction;
        }

        public static void SetRange(Slider slider, float min, float max, bool wholeNumbers)
        {
            slider.minValue = min;
            slider.maxValue = max;
            slider.wholeNumbers = wholeNumbers;
        }

        public static void SetValue(Slider slider, float value)
        {
            slider.value = value;
        }

        public static void SetMin(Slider slider, float value)
        {
            slider.minValue = value;
        }

        public static void SetMax(Slider slider, float value)
        {
            slider.maxValue = value;
        }

        public static void SetWholeNumbers(Slider slider, bool wholeNumbers)
        {
            slider.wholeNumbers = wholeNumbers;
        }

        public static void SetNormalized(Slider slider, float value)
        {
            slider.normalizedValue = value;
        }

        public static void SetDirection(Slider slider, int direction)
        {
            slider.direction = (Slider.Direction)direction;
        }

        public static void MakeFilled(Image image)
        {
            image.type = Image.Type.Filled;
        }

        public static string FillAmount(Image image)
        {
            return F(image.fillAmount);
        }

        // "value v normalized n step s range min..max"
        public static string Read(Slider slider)
        {
            return "value " + F(slider.value) + " normalized " + F(slider.normalizedValue) + " step " + F(slider.stepSize) + " range " +
                   F(slider.minValue) + ".." + F(slider.maxValue);
        }
    }
}
