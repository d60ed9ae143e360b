#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class MonoBehaviour;
class Object;
class WebStream;

// Request headers of a download: names compare byte by byte, so they are case-sensitive.
using WWWHeaders = std::map<std::string, std::string>;

// The engine's download: one HTTP request (GET, or POST with a body) whose bytes, error and
// response headers scripts query. A back end runs the transfer; this base adds reference counting,
// the wait for completion and the streamed web files: received bytes that start with a streamed
// web file's header are fed to a WebStream, which decodes them while they arrive. Created by CreateWWW with one reference, owned by whoever holds a
// reference and deleted by the last Release. Main thread only, except Retain and Release.
class WWW
{
public:
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    // The body bytes, complete once the download is done; null when there are none.
    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() = 0;
    // Estimated seconds to completion.
    virtual double GetETA() = 0;
    // Pin the received bytes while they are read.
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    // Stops the transfer; does nothing once it is done.
    virtual void Cancel() = 0;
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // The error text, or null when there is none. A failed web stream's error followed by " URL: "
    // and the URL, once there is no other.
    virtual const char* GetError();
    virtual void SetError(const std::string& error);
    virtual const char* GetUrl() = 0;
    // "Status: <status line>\n" and one "Name: value\n" per header, in arrival order.
    virtual const char* GetResponseHeaders();
    virtual bool IsDone() = 0;
    // Waits for the web stream's decoding to end, when there is a web stream; the transfer must
    // be over.
    virtual void FinishWebStream() = 0;
    virtual bool IsCrossDomainAllowed() { return true; }
    // 1 for an ordinary download, 2 for one whose data lives in the download cache.
    virtual int GetDownloadType() = 0;
    // Null until the received bytes are known to be a streamed web file.
    virtual WebStream* GetWebStream() { return m_WebStream; }
    // With a web stream, whether its files go to the download cache; else the cache flag.
    virtual bool IsCached();
    // The decompression thread's priority (a ThreadPriority), now and for a stream made later.
    virtual void SetThreadPriority(int priority);
    // The transfer's own done test.
    virtual bool IsDownloadDone() = 0;

    void Retain();
    void Release();
    // The done test scripts see: with a web stream, whether the stream is done.
    bool IsDoneOrStreamed();
    // Called by the back end whenever bytes have arrived, and once with done when the transfer has
    // ended: decides once whether the bytes are a streamed web file, then feeds the stream what
    // it has not had yet (the first time everything from offset 0). Main thread.
    void UpdateWebStream(bool done);
    // The complete size from the web stream's header once it is parsed, else 0.
    uint64_t GetWebStreamSize();
    // Set by CreateWWW: the files of a streamed web file go to the download cache under the URL
    // and version hash; an expected CRC of 0 is no check.
    void SetWebStreamOptions(bool cached, uint64_t versionHashLow, uint64_t versionHashHigh, uint32_t expectedCRC);

    using Callback = void (*)(Object* object, void* userData);
    using Cleanup = void (*)(void* userData);
    // Calls callback (behaviour, userData) on the main thread from the delayed-call queue, from the
    // next frame on, once download is done; never inside this call. Holds a reference on download
    // until then. When the behaviour is null or destroyed first, the callback never runs; the
    // reference is dropped and cleanup (when given) runs with userData either way.
    static void CallWhenDone(WWW* download, Callback callback, MonoBehaviour* behaviour, void* userData, Cleanup cleanup);

    // Only Release deletes a download; drops the web stream's reference.
    virtual ~WWW();

protected:
    WWW() = default;

    std::string m_Error;
    std::string m_ResponseHeaders;

private:
    WebStream* m_WebStream = nullptr;
    bool m_StreamCheckDone = false;
    size_t m_BytesFed = 0;
    bool m_Cached = false;
    uint64_t m_VersionHashLow = 0;
    uint64_t m_VersionHashHigh = 0;
    uint32_t m_ExpectedCRC = 0;
    int m_ThreadPriority = 2;
    std::atomic<int> m_RefCount{1};
};

// Starts a download of url: a POST of postLength bytes from postData, or a GET when postData is
// null or postLength is not above 0. The headers and the post data are copied; an http or https
// URL (its first four characters "http", case-sensitive) gets "X-Zolva-Version" with the engine
// version, replacing a caller's value. A transfer that cannot run reports it through its error.
// The transfer runs over the shell's URL connection once the shell installed it
// (WWWConnection.h); a process without the shell (tools, the engine's own tests) uses the cloud
// services' HTTP transport instead. A streamed web file goes to the download cache with cached,
// under the version hash; a non-zero expectedCRC must match its files' data.
WWW* CreateWWW(const char* url, const void* postData, int postLength, const WWWHeaders& headers, bool cached = false,
               uint64_t versionHashLow = 0, uint64_t versionHashHigh = 0, uint32_t expectedCRC = 0);

// Lets coroutines yielding a ZolvaEngine.WWW wait for its download. Call once at start-up.
void RegisterDownloadCoroutineHooks();
