#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/URLConnection.h"
#include "Runtime/Networking/WWW.h"

class WWWConnectionOwner;

// Makes the request of a web download; a project may name its own provider.
class ZolvaWWWRequestProvider
{
public:
    virtual ~ZolvaWWWRequestProvider() = default;
    virtual std::shared_ptr<MutableURLRequest> allocRequestForHTTPMethod(const std::string& method, const URL& url,
                                                                         const WWWHeaders& headers) = 0;
};

// The request with the method, the URL and every header field of the map.
class ZolvaWWWRequestDefaultProvider : public ZolvaWWWRequestProvider
{
public:
    std::shared_ptr<MutableURLRequest> allocRequestForHTTPMethod(const std::string& method, const URL& url,
                                                                 const WWWHeaders& headers) override;
};

// The URL connection's delegate of one engine download: takes the credentials out of the URL and
// answers one Basic challenge with them, turns the response into the engine's header text, keeps
// the body and reports to the download (the owner, udata) on the main thread. Created through
// newDelegateWithURL (the configured class); owned by shared references: the engine's (released by
// ZolvaReleaseWWWConnection), the connection's while it runs, and the start block's.
class ZolvaWWWConnectionDelegate : public URLConnectionDelegate, public std::enable_shared_from_this<ZolvaWWWConnectionDelegate>
{
public:
    using Factory = std::shared_ptr<ZolvaWWWConnectionDelegate> (*)();

    // The largest body a download keeps: past it the download fails with an error naming the
    // limit, and the bytes it held are released.
    enum : size_t
    {
        kDefaultMaxBodyBytes = 64u * 1024u * 1024u
    };
    static size_t s_MaxBodyBytes;
    // The configured classes; a project may register its own under a name and configure that.
    static const char* s_DelegateClassName;
    static const char* s_RequestProviderClassName;
    static void RegisterDelegateClass(const char* name, Factory factory);
    static void RegisterRequestProviderClass(const char* name, ZolvaWWWRequestProvider* provider);

    // A new delegate of the configured class, initialised with url and udata. A configured name
    // that is not a registered delegate class stops the program through the assertion handler.
    static std::shared_ptr<ZolvaWWWConnectionDelegate> newDelegateWithURL(const URL& url, WWWConnectionOwner* udata);
    // Null (logged) when url is not an absolute URL.
    static std::shared_ptr<ZolvaWWWConnectionDelegate> newDelegateWithCStringURL(const char* url, WWWConnectionOwner* udata);
    // The configured provider's request; an unknown provider name stops the program likewise.
    static std::shared_ptr<MutableURLRequest> newRequestForHTTPMethod(const std::string& method, const URL& url, const WWWHeaders& headers);

    virtual void initWithURL(const URL& url, WWWConnectionOwner* udata);
    // url without its user and password, which are kept in user() and password().
    URL extractUserPassFromUrl(const URL& url);
    // Cancels and drops the connection and the body; no report reaches the owner afterwards.
    virtual void cleanup();
    // True when the subclass settled the challenge itself; the base settles none.
    virtual bool handleAuthenticationChallenge(URLConnection& connection, URLAuthenticationChallenge& challenge) { return false; }

    const URL& url() const { return *m_Url; }
    const std::optional<std::string>& user() const { return m_User; }
    const std::optional<std::string>& password() const { return m_Password; }
    const std::shared_ptr<URLConnection>& connection() const { return m_Connection; }
    void setConnection(std::shared_ptr<URLConnection> connection) { m_Connection = std::move(connection); }
    // The body so far; null before the first bytes and after a failure.
    const std::vector<uint8_t>* data() const { return m_Data ? &*m_Data : nullptr; }
    WWWConnectionOwner* udata() const { return m_Udata; }
    void setUdata(WWWConnectionOwner* udata) { m_Udata = udata; }
    bool shouldAbort() const { return m_ShouldAbort; }
    void setShouldAbort(bool abort) { m_ShouldAbort = abort; }
    bool isCleanedUp() const { return m_CleanedUp; }
    const std::string& responseHeader() const { return m_ResponseHeader; }
    int status() const { return m_Status; }

    void connectionDidReceiveResponse(URLConnection& connection, const URLResponse& response) override;
    void connectionDidReceiveData(URLConnection& connection, const uint8_t* bytes, size_t length) override;
    void connectionDidSendBodyData(URLConnection& connection, int64_t bytesWritten, int64_t totalBytesWritten,
                                   int64_t totalBytesExpectedToWrite) override;
    void connectionDidFailWithError(URLConnection& connection, const PlatformError& error) override;
    void connectionDidFinishLoading(URLConnection& connection) override;
    void connectionWillSendRequestForAuthenticationChallenge(URLConnection& connection, URLAuthenticationChallenge& challenge) override;

private:
    WWWConnectionOwner* m_Udata = nullptr;
    std::shared_ptr<URLConnection> m_Connection;
    std::optional<URL> m_Url;
    std::optional<std::string> m_User;
    std::optional<std::string> m_Password;
    std::string m_ResponseHeader;
    int m_Status = 200;
    uint64_t m_EstimatedLength = 0;
    int m_RetryCount = 0;
    std::optional<std::vector<uint8_t>> m_Data;
    bool m_ShouldAbort = false;
    bool m_CleanedUp = false;
};

// Behaves as the base class: server trust is settled before a subclass sees a challenge.
class ZolvaWWWConnectionSelfSignedCertDelegate : public ZolvaWWWConnectionDelegate
{
public:
    bool handleAuthenticationChallenge(URLConnection& connection, URLAuthenticationChallenge& challenge) override
    {
        return ZolvaWWWConnectionDelegate::handleAuthenticationChallenge(connection, challenge);
    }
};
