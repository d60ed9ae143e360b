#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/CoreServices/Utilities/StringUtilities.h"

namespace ZolvaEngine::CloudWebService
{
// HTTP header names compare without regard to case (HTTP/2 servers send them in lower case).
struct HeaderNameLess
{
    bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a.c_str(), b.c_str()) < 0; }
};
using HeaderMap = std::map<std::string, std::string, HeaderNameLess>;

// The transport of one web request at a time. Start begins the transfer and returns at once;
// IsDone turns true when it ended, successfully or not. The body given to Start is borrowed and
// must stay valid until IsDone. One thread at a time.
class ICloudWebRequest
{
public:
    // Aborts a running transfer and waits for it; the response stays readable until the next Start.
    virtual void Reset() = 0;
    // False while a transfer is still running; a finished one may be followed by a new Start.
    virtual bool Start(const std::string& url, const HeaderMap& headers, const void* body, size_t bodyLength) = 0;
    virtual bool IsDone() = 0;
    // The response body received (null and 0 when none); owned by the transport.
    virtual const void* GetResponseData(size_t& length) = 0;
    // Fills the response headers and status (0 when no response arrived); true for a completed
    // transfer whose status is a success (2xx) or "not modified" (304).
    virtual bool GetResponse(HeaderMap& headers, uint32_t& statusCode) = 0;
    virtual ~ICloudWebRequest() = default;
};
} // namespace ZolvaEngine::CloudWebService
