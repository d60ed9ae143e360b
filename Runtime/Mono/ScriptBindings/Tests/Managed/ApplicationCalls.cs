using ZolvaEngine;

namespace BindingsTests
{
    public static class ApplicationCalls
    {
        public static string Facts()
        {
            return (Application.isPlaying ? "playing" : "-") + "/" + (Application.isEditor ? "editor" : "-") + "/" +
                   (int)Application.platform + "/" + (Debug.isDebugBuild ? "debug" : "-") + "/" +
                   Application.zolvaVersion;
        }

        public static string DisplaySizes()
        {
            Display main = Display.main;
            return main.systemWidth + "x" + main.systemHeight + " " + main.renderingWidth + "x" + main.renderingHeight;
        }

        public static long ColorBuffer()
        {
            return Display.main.colorBuffer.GetNativeRenderBufferPtr().ToInt64();
        }

        public static Vector3 RelativeMouseAt(float x, float y)
        {
            return Display.RelativeMouseAt(new Vector3(x, y, 0f));
        }

        public static void SetInt(string key, int value)
        {
            PlayerPrefs.SetInt(key, value);
        }

        public static int GetInt(string key, int defaultValue)
        {
            return PlayerPrefs.GetInt(key, defaultValue);
        }

        public static string GetString(string key)
        {
            return PlayerPrefs.GetString(key);
        }

        public static string GetStringWithDefault(string key, string defaultValue)
        {
            return PlayerPrefs.GetString(key, defaultValue);
        }

        public static void Save()
        {
            PlayerPrefs.Save();
        }
    }
}

namespace BindingsTests
{
    public static class GradientCalls
    {
        public static ZolvaEngine.Gradient Make()
        {
            return new ZolvaEngine.Gradient();
        }
    }
}

namespace BindingsTests
{
    public static class LoadCalls
    {
        public static bool LoadMissingLevel()
        {
            return ZolvaEngine.Application.LoadLevelAsync("NoSuchLevel") == null;
        }

        public static ZolvaEngine.AsyncOperation MakeOperation()
        {
            return new ZolvaEngine.AsyncOperation();
        }
    }
}

namespace BindingsTests
{
    public static class CultureCalls
    {
        public static string Formatted()
        {
            return System.Globalization.CultureInfo.CurrentCulture.Name + "|" + (1.5).ToString() + "|" + float.Parse("2.25").ToString();
        }
    }
}
