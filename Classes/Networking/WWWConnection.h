#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Networking/WWW.h"

class WWWConnectionOwner;

// The plain functions of the engine's downloads over the URL connection. A handle holds the
// caller's reference to the download's delegate until ZolvaReleaseWWWConnection. The start
// functions return at once: the connection starts on the main run loop's next turn; they return
// null (logged) for a URL that is not absolute. Main thread.
void* ZolvaStartHttpGet(WWWConnectionOwner* udata, const WWWHeaders& headers, const char* url);
// The body is copied; "Content-Length" is set to length.
void* ZolvaStartHttpPost(WWWConnectionOwner* udata, const WWWHeaders& headers, const char* url, const void* data, uint32_t length);
void ZolvaReleaseWWWConnection(void* connection);
const uint8_t* ZolvaWWWReceivedBytes(void* connection);
size_t ZolvaWWWReceivedLength(void* connection);
const char* ZolvaWWWRequestedUrl(void* connection);
// Stops the download at once; no report follows.
void ZolvaRequestWWWAbort(void* connection);

class ZolvaWWWConnectionDelegate;
ZolvaWWWConnectionDelegate* ZolvaWWWConnectionDelegateOf(void* connection);

// Hands the engine these functions. Call once at start-up.
void InstallWWWConnectionFunctions();
