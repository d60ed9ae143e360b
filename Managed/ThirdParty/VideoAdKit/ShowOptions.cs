using System;

namespace VideoAdKit
{
    // How a shown video ended.
    public enum ShowResult
    {
        Failed = 0,
        Skipped = 1,
        Finished = 2,
    }

    public class ShowOptions
    {
        // Called on the main thread, on a frame after the show, with the video's result.
        public Action<ShowResult> resultCallback { get; set; }
    }
}
