/*
 * Receives the events of one URL connection, gathers the body and reports progress to the
 * download's owner. Delegates and requests are made through two name-to-class registries, so
 * another class can be chosen by name. A response sets the status, header text and expected
 * length; each piece of data then extends the buffer until the connection finishes or fails.
 * Failures drop the buffer before the owner hears of them, while a normal finish keeps it for
 * reading. The owner is held as a plain pointer and has to stay alive until cleanup.
 */
#include "Classes/Networking/ZolvaWWWConnectionDelegate.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "Platform/Foundation/DeviceLog.h"
#include "Platform/UIKit/PlatformAssert.h"
#include "Runtime/Networking/WWWConnection.h"

namespace
{
const char* const kFile = "Classes/Networking/ZolvaWWWConnectionDelegate.cpp";
// The body buffer's first capacity: the announced length, bounded so that a length a server
// merely claims cannot reserve memory the body never fills.
const uint64_t kMaxInitialCapacity = 16 * 1024 * 1024;
const size_t kUnknownLengthCapacity = 1024;

// Gives each delegate class a plain function with the same signature, as the registry stores
// function pointers.
template<class Delegate>
std::shared_ptr<ZolvaWWWConnectionDelegate> Make()
{
    return std::make_shared<Delegate>();
}

// The map is built on first use, so a registration made during static initialisation elsewhere
// still finds it ready.
std::map<std::string, ZolvaWWWConnectionDelegate::Factory>& DelegateClasses()
{
    static std::map<std::string, ZolvaWWWConnectionDelegate::Factory> classes = {
        {"ZolvaWWWConnectionDelegate", &Make<ZolvaWWWConnectionDelegate>},
        {"ZolvaWWWConnectionSelfSignedCertDelegate", &Make<ZolvaWWWConnectionSelfSignedCertDelegate>},
    };
    return classes;
}

std::map<std::string, ZolvaWWWRequestProvider*>& ProviderClasses()
{
    static ZolvaWWWRequestDefaultProvider s_DefaultProvider;
    static std::map<std::string, ZolvaWWWRequestProvider*> classes = {{"ZolvaWWWRequestDefaultProvider", &s_DefaultProvider}};
    return classes;
}
} // namespace

// Read afresh for each piece of data, so a change also applies to downloads already running.
size_t ZolvaWWWConnectionDelegate::s_MaxBodyBytes = ZolvaWWWConnectionDelegate::kDefaultMaxBodyBytes;
const char* ZolvaWWWConnectionDelegate::s_DelegateClassName = "ZolvaWWWConnectionDelegate";
const char* ZolvaWWWConnectionDelegate::s_RequestProviderClassName = "ZolvaWWWRequestDefaultProvider";

std::shared_ptr<MutableURLRequest> ZolvaWWWRequestDefaultProvider::allocRequestForHTTPMethod(const std::string& method, const URL& url,
                                                                                             const WWWHeaders& headers)
{
    auto request = std::make_shared<MutableURLRequest>(url);
    request->setHTTPMethod(method);
    // The setter takes the value first and the name second. A name given twice goes through it
    // twice.
    for (const auto& [name, value] : headers)
        request->setValueForHTTPHeaderField(value, name);
    return request;
}

void ZolvaWWWConnectionDelegate::RegisterDelegateClass(const char* name, Factory factory)
{
    // Registering a name again replaces its factory, the built-in ones included.
    DelegateClasses()[name] = factory;
}

void ZolvaWWWConnectionDelegate::RegisterRequestProviderClass(const char* name, ZolvaWWWRequestProvider* provider)
{
    // Only the pointer is stored, so the provider must stay alive as long as requests can be made.
    ProviderClasses()[name] = provider;
}

std::shared_ptr<ZolvaWWWConnectionDelegate> ZolvaWWWConnectionDelegate::newDelegateWithURL(const URL& url, WWWConnectionOwner* udata)
{
    // The name is looked up on each call, so changing s_DelegateClassName affects the delegates
    // created from then on.
    const auto found = DelegateClasses().find(s_DelegateClassName);
    if (found == DelegateClasses().end())
        PlatformAssertionFailure(kFile, "You MUST subclass ZolvaWWWConnectionDelegate");
    std::shared_ptr<ZolvaWWWConnectionDelegate> delegate = found->second();
    // Factories take no arguments, so the URL and owner are set in this second step, before anyone
    // else sees the delegate.
    delegate->initWithURL(url, udata);
    return delegate;
}

std::shared_ptr<ZolvaWWWConnectionDelegate> ZolvaWWWConnectionDelegate::newDelegateWithCStringURL(const char* url, WWWConnectionOwner* udata)
{
    const std::optional<URL> parsed = URL::Parse(url);
    if (!parsed)
    {
        DeviceLog("WWW: not an absolute URL: %s", url);
        return nullptr;
    }
    return newDelegateWithURL(*parsed, udata);
}

std::shared_ptr<MutableURLRequest> ZolvaWWWConnectionDelegate::newRequestForHTTPMethod(const std::string& method, const URL& url,
                                                                                       const WWWHeaders& headers)
{
    const auto found = ProviderClasses().find(s_RequestProviderClassName);
    if (found == ProviderClasses().end())
        PlatformAssertionFailure(kFile, "You MUST implement ZolvaWWWRequestProvider protocol");
    return found->second->allocRequestForHTTPMethod(method, url, headers);
}

void ZolvaWWWConnectionDelegate::initWithURL(const URL& url, WWWConnectionOwner* udata)
{
    m_RetryCount = 0;
    // A URL without a user is kept as given; only one with credentials is split and rebuilt.
    m_Url = url.user() ? extractUserPassFromUrl(url) : url;
    m_Udata = udata;
}

URL ZolvaWWWConnectionDelegate::extractUserPassFromUrl(const URL& url)
{
    m_User = url.user();
    m_Password = url.password();
    // Only the credentials leave the URL: its query stays, so the same resource is asked for.
    std::string text = url.scheme() + "://" + url.host();
    if (url.port())
        text += ":" + std::to_string(*url.port());
    text += url.path();
    if (url.query())
        text += "?" + *url.query();
    if (url.fragment())
        text += "#" + *url.fragment();
    return URL::Parse(text).value_or(url);
}

void ZolvaWWWConnectionDelegate::cleanup()
{
    // Set first so that a start still waiting on the run loop is skipped. The function can run
    // more than once, since a missing connection or buffer is simply passed over.
    m_CleanedUp = true;
    if (m_Connection)
        m_Connection->cancel();
    m_Connection.reset();
    m_Data.reset();
}

void ZolvaWWWConnectionDelegate::connectionDidReceiveResponse(URLConnection& connection, const URLResponse& response)
{
    // A response that is not HTTP counts as 200 and is reported without header text.
    m_Status = 200;
    const auto* http = dynamic_cast<const HTTPURLResponse*>(&response);
    if (http != nullptr)
    {
        m_Status = http->statusCode();
        const std::string statusText = HTTPURLResponse::localizedStringForStatusCode(m_Status);
        m_ResponseHeader.clear();
        m_ResponseHeader.reserve(1024);
        m_ResponseHeader += "Status: HTTP/1.1 " + std::to_string(m_Status) + " " + statusText + "\n";
        for (const auto& [name, value] : http->allHeaderFields())
            m_ResponseHeader += name + ": " + value + "\n";
        // A length that is unknown or zero becomes 0, which the buffer set-up below reads as not
        // announced.
        m_EstimatedLength = response.expectedContentLength() > 0 ? uint64_t(response.expectedContentLength()) : 0;
        if (m_Status < 200 || m_Status > 299)
        {
            // Any status outside 200..299 is reported as an error and cancelled, yet OnResponse
            // still follows with the headers. A 404 with a 7-byte body gives the error first, then
            // a response with 404 and 7.
            m_Udata->OnHTTPError(m_Status, statusText.c_str());
            connection.cancel();
        }
    }
    m_Udata->OnResponse(m_Status, m_EstimatedLength, http != nullptr ? m_ResponseHeader.c_str() : nullptr);
}

void ZolvaWWWConnectionDelegate::connectionDidReceiveData(URLConnection& connection, const uint8_t* bytes, size_t length)
{
    const size_t held = m_Data ? m_Data->size() : 0;
    // Compares with the room left instead of adding, so the sum cannot overflow. With a limit of
    // 65536 and 60000 bytes held, 5536 more still fit and 5537 fail. The min keeps the subtraction
    // from wrapping if the limit was lowered below what is held.
    if (length > s_MaxBodyBytes - std::min(held, s_MaxBodyBytes))
    {
        // The body so far goes at once, and the connection with it: nothing more arrives.
        m_Data.reset();
        connection.cancel();
        const std::string error = "The response body exceeds " + std::to_string(s_MaxBodyBytes) + " bytes";
        DeviceLog("WWW: %s: %s", m_Url->absoluteString().c_str(), error.c_str());
        m_Udata->OnFailed(error.c_str());
        return;
    }
    if (!m_Data)
    {
        m_Data.emplace();
        // An announced 4000 bytes reserves 4000, 64 MiB reserves 16 MiB, and no length reserves
        // 1024. This is only a starting capacity; the vector grows as needed.
        m_Data->reserve(m_EstimatedLength != 0 ? size_t(std::min(m_EstimatedLength, kMaxInitialCapacity)) : kUnknownLengthCapacity);
    }
    m_Data->insert(m_Data->end(), bytes, bytes + length);
    m_Udata->OnDataReceived(m_Data->size(), m_EstimatedLength);
    // Checked after the report, so an abort flagged by the owner during OnDataReceived takes
    // effect with this piece.
    if (m_ShouldAbort)
        connection.cancel();
}

void ZolvaWWWConnectionDelegate::connectionDidSendBodyData(URLConnection&, int64_t, int64_t totalBytesWritten, int64_t totalBytesExpectedToWrite)
{
    // Negative counts are raised to 0 first, because -1 cast to uint64_t would turn into an
    // enormous number.
    m_Udata->OnBodyBytesSent(uint64_t(std::max<int64_t>(totalBytesWritten, 0)), uint64_t(std::max<int64_t>(totalBytesExpectedToWrite, 0)));
}

void ZolvaWWWConnectionDelegate::connectionDidFailWithError(URLConnection&, const PlatformError& error)
{
    // A body cut short is no body: none of it may pass for the answer.
    m_Data.reset();
    m_Udata->OnFailed(error.localizedDescription.c_str());
}

void ZolvaWWWConnectionDelegate::connectionDidFinishLoading(URLConnection&)
{
    // The connection is let go before the owner is told, so a release made from OnFinished finds
    // none to cancel. The buffer is left in place for the owner to read.
    setConnection(nullptr);
    m_Udata->OnFinished();
}

void ZolvaWWWConnectionDelegate::connectionWillSendRequestForAuthenticationChallenge(URLConnection& connection,
                                                                                     URLAuthenticationChallenge& challenge)
{
    if (challenge.authenticationMethod() == URLAuthenticationMethodServerTrust)
    {
        // Returns before the counter below, so a server trust check does not use up the one
        // attempt with credentials.
        challenge.performDefaultHandling();
        return;
    }
    // True means the challenge has been dealt with there, and it must not be answered again here.
    if (handleAuthenticationChallenge(connection, challenge))
        return;
    // The count rises even when no credentials are at hand. The first challenge sees 0 and may use
    // them; a second one means they were refused, and cancelling it avoids an endless exchange.
    const bool firstAttempt = m_RetryCount++ == 0;
    if (firstAttempt && m_User && !m_User->empty() && m_Password && !m_Password->empty())
        challenge.useCredential(*m_User, *m_Password, 0);
    else
        challenge.cancel();
}
