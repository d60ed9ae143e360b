using ZolvaEngine;

namespace VideoAdKit
{
    // Carries the video results to the main thread's frames, across scene loads.
    public class VideoAdsDispatcher : MonoBehaviour
    {
        const string k_ObjectName = "VideoAdsDispatcher";

        public static VideoAdsDispatcher Create()
        {
            GameObject host = new GameObject(k_ObjectName);
            Object.DontDestroyOnLoad(host);
            return host.AddComponent<VideoAdsDispatcher>();
        }

        void Update()
        {
            VideoAds.DeliverResults();
        }
    }
}
