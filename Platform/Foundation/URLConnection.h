#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Foundation/PlatformError.h"
#include "Platform/Foundation/URLRequest.h"
#include "Platform/Foundation/URLResponse.h"

// The URL-loading stand-in: one request loaded over libcurl on a worker thread, its messages
// delivered to the delegate on the main run loop (MainRunLoop.h). It follows redirects itself (the
// messages concern the final response), settles server trust with libcurl's certificate check
// (no server-trust challenge is raised), and raises an HTTP Basic challenge when a 401 answer
// asks for one; such an answer is kept back until the challenge is answered. No cache, no cookies,
// no proxies; http and https only.

class URLConnection;
struct URLConnectionTransfer;

extern const char* const URLAuthenticationMethodServerTrust;
extern const char* const URLAuthenticationMethodHTTPBasic;
extern const char* const URLErrorDomain;

enum URLErrorCode
{
    URLErrorUnknown = -1,
    URLErrorTimedOut = -1001,
    URLErrorCannotFindHost = -1003,
    URLErrorCannotConnectToHost = -1004,
    URLErrorUserCancelledAuthentication = -1012,
    URLErrorServerCertificateUntrusted = -1202,
};

// A request for credentials on the way to a resource. Copies share one challenge: its first
// answer counts, later ones are ignored. The transfer waits for the answer (or a cancel of its
// connection), so a delegate may keep a copy and answer later.
class URLAuthenticationChallenge
{
public:
    enum class Answer
    {
        kNone,
        kCredential,
        kCancel,
        kDefaultHandling,
    };

    // A challenge nobody waits for (sender null) only records its answer.
    URLAuthenticationChallenge(std::string authenticationMethod, int previousFailureCount,
                               std::weak_ptr<URLConnectionTransfer> sender = {});

    const std::string& authenticationMethod() const;
    // Answers given to earlier challenges of the same request.
    int previousFailureCount() const;

    // The sender's answers. persistence 0 keeps the credential for this request only, the one
    // kind there is here.
    void useCredential(const std::string& user, const std::string& password, int persistence);
    void cancel();
    void performDefaultHandling();

    Answer answer() const;
    const std::string& credentialUser() const;
    const std::string& credentialPassword() const;

private:
    struct State;
    void Settle(Answer answer, const std::string& user, const std::string& password);

    std::shared_ptr<State> m_State;
};

// What a connection tells its owner, on the main thread. Defaults do nothing, except that an
// unanswered challenge gets the default handling (for HTTP Basic: the 401 answer is delivered).
class URLConnectionDelegate
{
public:
    virtual ~URLConnectionDelegate() = default;
    virtual void connectionDidReceiveResponse(URLConnection& connection, const URLResponse& response) {}
    virtual void connectionDidReceiveData(URLConnection& connection, const uint8_t* bytes, size_t length) {}
    virtual void connectionDidSendBodyData(URLConnection& connection, int64_t bytesWritten, int64_t totalBytesWritten,
                                           int64_t totalBytesExpectedToWrite)
    {
    }
    virtual void connectionDidFailWithError(URLConnection& connection, const PlatformError& error) {}
    virtual void connectionDidFinishLoading(URLConnection& connection) {}
    virtual void connectionWillSendRequestForAuthenticationChallenge(URLConnection& connection, URLAuthenticationChallenge& challenge)
    {
        challenge.performDefaultHandling();
    }
};

class URLConnection
{
public:
    // Starts loading request. The connection keeps the delegate until it finished, failed or was
    // cancelled. The caller owns the connection: destroying it cancels a transfer still running.
    // Null, with a device-log line, when no main run loop is installed. Main thread only.
    static std::shared_ptr<URLConnection> connectionWithRequest(const MutableURLRequest& request,
                                                                std::shared_ptr<URLConnectionDelegate> delegate);
    ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    // Stops the transfer at once, whatever it is waiting for; no message follows. Main thread.
    void cancel();
    // Stops every transfer still running, whoever holds its connection, and waits for their
    // worker threads: for the end of the main run loop, before what they post to goes away.
    // Main thread.
    static void cancelAllAndWait();
    const MutableURLRequest& originalRequest() const { return m_Request; }

private:
    URLConnection(const MutableURLRequest& request, std::shared_ptr<URLConnectionDelegate> delegate)
        : m_Request(request),
          m_Delegate(std::move(delegate))
    {
    }
    friend struct URLConnectionMessages;

    MutableURLRequest m_Request;
    std::shared_ptr<URLConnectionDelegate> m_Delegate;
    std::shared_ptr<URLConnectionTransfer> m_Transfer;
};
