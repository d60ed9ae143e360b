#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Networking/WWW.h"

// What the shell's URL connection reports to the download that started it, on the main thread.
// The owner outlives its connection: it destroys the connection before it goes.
class WWWConnectionOwner
{
public:
    // A status outside 200..299, before the response report; the connection is then cancelled.
    virtual void OnHTTPError(int status, const char* statusText) = 0;
    // headerText is "Status: HTTP/1.1 <status> <text>\n" then one "Name: value\n" per header;
    // null for a response that is not HTTP. expectedLength 0 means unknown.
    virtual void OnResponse(int status, uint64_t expectedLength, const char* headerText) = 0;
    virtual void OnDataReceived(uint64_t receivedLength, uint64_t expectedLength) = 0;
    virtual void OnFailed(const char* error) = 0;
    virtual void OnFinished() = 0;
    virtual void OnBodyBytesSent(uint64_t bytesWritten, uint64_t bytesExpected) = 0;

protected:
    ~WWWConnectionOwner() = default;
};

// The shell's connection functions, which this library sits below. A handle is the shell's
// connection, owned by the owner from start until destroy. Main thread only.
struct WWWConnectionFunctions
{
    void* (*startGet)(WWWConnectionOwner* owner, const WWWHeaders& headers, const char* url);
    void* (*startPost)(WWWConnectionOwner* owner, const WWWHeaders& headers, const char* url, const void* body, uint32_t length);
    void (*destroy)(void* connection);
    // The bytes received so far (null before the first) and their count.
    const uint8_t* (*getBytes)(void* connection);
    size_t (*getLength)(void* connection);
    // The requested URL, without the credentials it may have carried.
    const char* (*getUrl)(void* connection);
    // Stops the transfer.
    void (*abort)(void* connection);
};

// Installed once by the shell at start-up; null until then (the table must outlive every
// download).
void SetWWWConnectionFunctions(const WWWConnectionFunctions* functions);
const WWWConnectionFunctions* GetWWWConnectionFunctions();
