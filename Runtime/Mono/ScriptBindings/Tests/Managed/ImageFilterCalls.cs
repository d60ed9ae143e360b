using System.Text;
using ZolvaEngine;

namespace BindingsTests
{
    // Render-image scripts: each call notes the script, its source and its destination.
    public static class ImageFilterCalls
    {
        public static StringBuilder log = new StringBuilder();

        public static void Note(string script, RenderTexture source, RenderTexture destination)
        {
            log.Append(script).Append(':').Append(source == null ? "null" : source.name).Append("->")
                .Append(destination == null ? "null" : destination.name).Append(' ');
        }

        public static string Take()
        {
            string text = log.ToString();
            log.Length = 0;
            return text;
        }
    }

    public class OpaqueLDRImageFilter : MonoBehaviour
    {
        [ImageEffectOpaque]
        [ImageEffectTransformsToLDR]
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            ImageFilterCalls.Note("opaque", source, destination);
        }
    }

    public class PlainImageFilter : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            ImageFilterCalls.Note("plain", source, destination);
        }
    }
}
