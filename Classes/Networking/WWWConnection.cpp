/*
 * Puts plain functions over the connection delegate so that the engine can drive downloads through
 * opaque handles. A start builds the delegate and request, then posts the actual connection to the
 * main run loop and returns a handle straight away. Reads go through the handle to the delegate's
 * buffer, and release ends the handle's life. The table of function pointers is what the engine
 * receives on installation.
 */
#include "Classes/Networking/WWWConnection.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "Classes/Networking/ZolvaWWWConnectionDelegate.h"
#include "Platform/Foundation/MainRunLoop.h"
#include "Runtime/Networking/WWWConnection.h"

namespace
{
struct Handle
{
    // Shared with the posted start and the connection, so the delegate can outlive the handle.
    std::shared_ptr<ZolvaWWWConnectionDelegate> delegate;
};

Handle* AsHandle(void* connection)
{
    return static_cast<Handle*>(connection);
}

void* Start(WWWConnectionOwner* udata, const WWWHeaders& headers, const char* url, const char* method, const void* body, uint32_t length)
{
    std::shared_ptr<ZolvaWWWConnectionDelegate> delegate = ZolvaWWWConnectionDelegate::newDelegateWithCStringURL(url, udata);
    if (delegate == nullptr)
        return nullptr;
    std::shared_ptr<MutableURLRequest> request = ZolvaWWWConnectionDelegate::newRequestForHTTPMethod(method, delegate->url(), headers);
    if (body != nullptr)
    {
        const auto* bytes = static_cast<const uint8_t*>(body);
        // Copied because the connection starts on a later turn, when the caller's buffer may be
        // gone.
        request->setHTTPBody(std::vector<uint8_t>(bytes, bytes + length));
        char lengthText[16];
        snprintf(lengthText, sizeof(lengthText), "%d", int(length));
        request->setValueForHTTPHeaderField(lengthText, "Content-Length");
    }
    // A download released or aborted before this turn never starts its connection, so no report
    // can reach an owner that is gone.
    PostToMainRunLoop([delegate, request] {
        if (!delegate->isCleanedUp() && !delegate->shouldAbort())
            delegate->setConnection(URLConnection::connectionWithRequest(*request, delegate));
    });
    // The posted lambda captured its own copy of the pointer, so moving this one into the handle
    // does not empty it.
    return new Handle{std::move(delegate)};
}

const WWWConnectionFunctions kFunctions = {
    &ZolvaStartHttpGet,
    &ZolvaStartHttpPost,
    &ZolvaReleaseWWWConnection,
    &ZolvaWWWReceivedBytes,
    &ZolvaWWWReceivedLength,
    &ZolvaWWWRequestedUrl,
    &ZolvaRequestWWWAbort,
};
} // namespace

void* ZolvaStartHttpGet(WWWConnectionOwner* udata, const WWWHeaders& headers, const char* url)
{
    return Start(udata, headers, url, "GET", nullptr, 0);
}

void* ZolvaStartHttpPost(WWWConnectionOwner* udata, const WWWHeaders& headers, const char* url, const void* data, uint32_t length)
{
    // Start takes a null body to mean no body at all. Pointing at this byte with length 0 gives an
    // empty POST a body and a Content-Length of 0.
    static const uint8_t kNoBytes = 0;
    return Start(udata, headers, url, "POST", data != nullptr ? data : &kNoBytes, data != nullptr ? length : 0);
}

void ZolvaReleaseWWWConnection(void* connection)
{
    Handle* handle = AsHandle(connection);
    // Deleting the handle drops just one reference, so cleanup must come first: it cancels a
    // running connection and marks the delegate for a start that is still pending. The handle is
    // invalid afterwards.
    handle->delegate->cleanup();
    delete handle;
}

const uint8_t* ZolvaWWWReceivedBytes(void* connection)
{
    // Null until the first data arrives and again after a failure. The returned pointer lasts only
    // until the buffer grows or is dropped, so fetch it anew after each turn of the run loop.
    const std::vector<uint8_t>* data = AsHandle(connection)->delegate->data();
    return data != nullptr ? data->data() : nullptr;
}

size_t ZolvaWWWReceivedLength(void* connection)
{
    const std::vector<uint8_t>* data = AsHandle(connection)->delegate->data();
    return data != nullptr ? data->size() : 0;
}

const char* ZolvaWWWRequestedUrl(void* connection)
{
    return AsHandle(connection)->delegate->url().absoluteString().c_str();
}

void ZolvaRequestWWWAbort(void* connection)
{
    ZolvaWWWConnectionDelegate& delegate = *AsHandle(connection)->delegate;
    // The flag covers a download whose connection has not started yet: there is nothing to cancel,
    // and the posted start sees the flag and does nothing.
    delegate.setShouldAbort(true);
    // At once rather than at the next data: a stalled server sends none.
    if (delegate.connection())
        delegate.connection()->cancel();
}

ZolvaWWWConnectionDelegate* ZolvaWWWConnectionDelegateOf(void* connection)
{
    return AsHandle(connection)->delegate.get();
}

void InstallWWWConnectionFunctions()
{
    SetWWWConnectionFunctions(&kFunctions);
}
