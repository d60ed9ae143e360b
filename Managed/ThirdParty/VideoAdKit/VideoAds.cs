using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using ZolvaEngine;

namespace VideoAdKit
{
    // Rewarded videos. A show's result comes back from the native half on a later frame; the kit's
    // dispatcher object hands it to the callback of that show, shows answering in their order.
    public static class VideoAds
    {
        [DllImport("__Internal")]
        static extern int ZolvaVideoAdsIsSupported();
        [DllImport("__Internal")]
        static extern void ZolvaVideoAdsInitialize(string gameId, int testMode);
        [DllImport("__Internal")]
        static extern int ZolvaVideoAdsIsReady(string placementId);
        [DllImport("__Internal")]
        static extern void ZolvaVideoAdsShow(string placementId);
        [DllImport("__Internal")]
        static extern int ZolvaVideoAdsTakeShowResult(out int result);

        // One entry per show still waiting for its result; null where the show wants no answer.
        static readonly Queue<Action<ShowResult>> s_Waiting = new Queue<Action<ShowResult>>();
        static VideoAdsDispatcher s_Dispatcher;

        public static bool isSupported
        {
            get { return ZolvaVideoAdsIsSupported() != 0; }
        }

        public static void Initialize(string gameId, bool testMode)
        {
            ZolvaVideoAdsInitialize(gameId, testMode ? 1 : 0);
        }

        // Null or empty: the default placement.
        public static bool IsReady(string placementId = null)
        {
            return ZolvaVideoAdsIsReady(placementId) != 0;
        }

        public static void Show(ShowOptions options)
        {
            Show(null, options);
        }

        public static void Show(string placementId, ShowOptions options)
        {
            if (s_Dispatcher == null)
                s_Dispatcher = VideoAdsDispatcher.Create();
            s_Waiting.Enqueue(options != null ? options.resultCallback : null);
            ZolvaVideoAdsShow(placementId);
        }

        // Hands every result that has arrived to its show's callback. The dispatcher calls it once
        // per frame.
        public static void DeliverResults()
        {
            int result;
            while (s_Waiting.Count > 0 && ZolvaVideoAdsTakeShowResult(out result) != 0)
            {
                Action<ShowResult> callback = s_Waiting.Dequeue();
                if (callback != null)
                    callback((ShowResult)result);
            }
        }
    }
}
