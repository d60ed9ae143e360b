using System;
using ZolvaEngine;

// Downloads the address in ZOLVA_DOWNLOAD_URL and keeps the download while its body streams in;
// every thirtieth frame says whether it is still running.
public class LargeDownload : MonoBehaviour
{
    WWW download;
    int frames;

    void Start()
    {
        download = new WWW(Environment.GetEnvironmentVariable("ZOLVA_DOWNLOAD_URL"), null, null);
        Debug.Log("LargeDownload: started");
    }

    void Update()
    {
        if (++frames % 30 == 0)
            Debug.Log("LargeDownload: frame " + frames + (download.isDone ? " done" : " running"));
    }
}
