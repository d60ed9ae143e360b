#include "Platform/Foundation/URLConnection.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <strings.h>
#include <thread>
#include <vector>

#include "Platform/Foundation/CurlLibrary.h"
#include "Platform/Foundation/DeviceLog.h"
#include "Platform/Foundation/MainRunLoop.h"

const char* const URLAuthenticationMethodServerTrust = "URLAuthenticationMethodServerTrust";
const char* const URLAuthenticationMethodHTTPBasic = "URLAuthenticationMethodHTTPBasic";
const char* const URLErrorDomain = "URLErrorDomain";

namespace
{
// The platform's default request time-out: the longest wait for a connection or for more bytes.
const long kTimeoutSeconds = 60;
// How long the transfer waits for network events before it looks for a cancel again.
const int kPollMilliseconds = 20;
const long kMaxRedirects = 16;
// Body bytes posted to the main run loop and not yet delivered: past this the transfer waits, so a
// server faster than the main thread cannot pile the whole body up in the run loop's queue.
const size_t kMaxUndeliveredBytes = 4 * 1024 * 1024;

using Answer = URLAuthenticationChallenge::Answer;

bool StartsWithIgnoringCase(const std::string& text, const char* prefix)
{
    return strncasecmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

std::string Trim(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

const std::string* FindHeader(const HTTPHeaderFields& headers, const char* name)
{
    for (const auto& [field, value] : headers)
    {
        if (strcasecmp(field.c_str(), name) == 0)
            return &value;
    }
    return nullptr;
}

int ErrorCodeFor(CURLcode code)
{
    switch (code)
    {
        case CURLE_OPERATION_TIMEDOUT:
            return URLErrorTimedOut;
        case CURLE_COULDNT_RESOLVE_HOST:
            return URLErrorCannotFindHost;
        case CURLE_COULDNT_CONNECT:
            return URLErrorCannotConnectToHost;
        case CURLE_PEER_FAILED_VERIFICATION:
            return URLErrorServerCertificateUntrusted;
        default:
            return URLErrorUnknown;
    }
}
} // namespace

struct URLAuthenticationChallenge::State
{
    std::string method;
    int previousFailureCount;
    std::weak_ptr<URLConnectionTransfer> sender;
    std::mutex mutex;
    Answer answer = Answer::kNone;
    std::string user;
    std::string password;
};

// The worker's side of a connection: the request, the cancel flag and the challenge answer the
// worker waits for. Shared by the worker, the connection and the challenges it raised.
struct URLConnectionTransfer
{
    explicit URLConnectionTransfer(const MutableURLRequest& request) : request(request) {}

    void Cancel()
    {
        std::lock_guard<std::mutex> lock(mutex);
        cancelled = true;
        answered.notify_all();
        drained.notify_all();
    }

    // Waits until the main thread has taken enough of the body posted so far; false when the
    // connection was cancelled.
    bool WaitForRoom()
    {
        std::unique_lock<std::mutex> lock(mutex);
        drained.wait(lock, [this] { return cancelled || undeliveredBytes <= kMaxUndeliveredBytes; });
        return !cancelled;
    }

    void AddUndelivered(size_t length)
    {
        std::lock_guard<std::mutex> lock(mutex);
        undeliveredBytes += length;
    }

    void RemoveUndelivered(size_t length)
    {
        std::lock_guard<std::mutex> lock(mutex);
        undeliveredBytes -= length;
        drained.notify_all();
    }

    // Waits for the worker's end; any number of times, from the main thread.
    void Join()
    {
        std::lock_guard<std::mutex> lock(joinMutex);
        if (worker.joinable())
            worker.join();
    }

    void Settle(Answer given, const std::string& user, const std::string& password)
    {
        std::lock_guard<std::mutex> lock(mutex);
        answer = given;
        credentialUser = user;
        credentialPassword = password;
        answered.notify_all();
    }

    // Waits for the answer of the challenge just raised; kNone when the connection was cancelled.
    Answer WaitForAnswer()
    {
        std::unique_lock<std::mutex> lock(mutex);
        answered.wait(lock, [this] { return cancelled || answer != Answer::kNone; });
        return cancelled ? Answer::kNone : std::exchange(answer, Answer::kNone);
    }

    const MutableURLRequest request;
    std::weak_ptr<URLConnection> connection;
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::condition_variable answered;
    std::condition_variable drained;
    size_t undeliveredBytes = 0;
    Answer answer = Answer::kNone;
    std::string credentialUser;
    std::string credentialPassword;
    std::thread worker;
    std::mutex joinMutex;
};

namespace
{
// Every transfer whose connection has not been destroyed, so that the end of the main run loop
// reaches those whose connections outlive it. Never freed: connections may be destroyed as late
// as the process's exit handlers.
struct RunningTransfers
{
    std::mutex mutex;
    std::vector<std::shared_ptr<URLConnectionTransfer>> transfers;
};

RunningTransfers& Running()
{
    static RunningTransfers* const running = new RunningTransfers;
    return *running;
}

void AddRunning(const std::shared_ptr<URLConnectionTransfer>& transfer)
{
    RunningTransfers& running = Running();
    std::lock_guard<std::mutex> lock(running.mutex);
    running.transfers.push_back(transfer);
}

void RemoveRunning(const std::shared_ptr<URLConnectionTransfer>& transfer)
{
    RunningTransfers& running = Running();
    std::lock_guard<std::mutex> lock(running.mutex);
    std::erase(running.transfers, transfer);
}
} // namespace

// Posts delegate messages to the main run loop. A message finds its connection by a weak
// reference, so it never keeps one alive, and is dropped once the connection was cancelled.
struct URLConnectionMessages
{
    using Message = std::function<void(URLConnection&, URLConnectionDelegate&)>;

    static void Post(const std::shared_ptr<URLConnectionTransfer>& transfer, Message message, bool last)
    {
        PostToMainRunLoop([connection = transfer->connection, message = std::move(message), last] {
            const std::shared_ptr<URLConnection> alive = connection.lock();
            if (alive == nullptr || alive->m_Delegate == nullptr)
                return;
            // The delegate may drop the connection and itself while the message runs.
            const std::shared_ptr<URLConnectionDelegate> delegate = last ? std::move(alive->m_Delegate) : alive->m_Delegate;
            message(*alive, *delegate);
        });
    }
};

namespace
{
// One request as libcurl runs it: headers of every response in the redirect chain, the body of
// the final one streamed to the delegate, or kept back when it asks for HTTP Basic credentials.
struct Attempt
{
    std::shared_ptr<URLConnectionTransfer> transfer;
    const CurlLibrary* curl = nullptr;
    CURL* handle = nullptr;
    long status = 0;
    HTTPHeaderFields headers;
    bool redirecting = false;
    bool challenged = false;
    bool responsePosted = false;
    std::vector<uint8_t> keptBody;
    curl_off_t uploaded = 0;

    void Post(URLConnectionMessages::Message message, bool last = false) { URLConnectionMessages::Post(transfer, std::move(message), last); }

    void PostResponseOnce()
    {
        if (responsePosted)
            return;
        responsePosted = true;
        char* effective = nullptr;
        curl->easyGetinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
        std::optional<URL> url = effective != nullptr ? URL::Parse(effective) : std::nullopt;
        int64_t expected = -1;
        if (const std::string* length = FindHeader(headers, "Content-Length"))
            expected = strtoll(length->c_str(), nullptr, 10);
        auto response = std::make_shared<HTTPURLResponse>(url ? *url : transfer->request.url(), int(status), headers, expected);
        Post([response](URLConnection& connection, URLConnectionDelegate& delegate) { delegate.connectionDidReceiveResponse(connection, *response); });
    }

    // Bytes on their way to the main thread, counted as undelivered until delivered or dropped.
    struct Chunk
    {
        Chunk(std::shared_ptr<URLConnectionTransfer> owner, const uint8_t* data, size_t length)
            : transfer(std::move(owner)),
              bytes(data, data + length)
        {
            transfer->AddUndelivered(bytes.size());
        }
        ~Chunk() { transfer->RemoveUndelivered(bytes.size()); }
        Chunk(const Chunk&) = delete;
        Chunk& operator=(const Chunk&) = delete;

        const std::shared_ptr<URLConnectionTransfer> transfer;
        const std::vector<uint8_t> bytes;
    };

    void PostData(const uint8_t* bytes, size_t length)
    {
        auto chunk = std::make_shared<Chunk>(transfer, bytes, length);
        Post([chunk](URLConnection& connection, URLConnectionDelegate& delegate) {
            delegate.connectionDidReceiveData(connection, chunk->bytes.data(), chunk->bytes.size());
        });
    }

    void HeadersComplete()
    {
        const std::string* authenticate = FindHeader(headers, "WWW-Authenticate");
        challenged = status == 401 && authenticate != nullptr && StartsWithIgnoringCase(*authenticate, "Basic");
        redirecting = status >= 300 && status < 400 && status != 304 && FindHeader(headers, "Location") != nullptr;
    }

    static size_t Header(char* data, size_t size, size_t count, void* user)
    {
        Attempt& self = *static_cast<Attempt*>(user);
        const std::string line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0)
        {
            // A new response of the chain (an interim 100, a redirect, the final one).
            const size_t space = line.find(' ');
            self.status = space != std::string::npos ? strtol(line.c_str() + space + 1, nullptr, 10) : 0;
            self.headers.clear();
        }
        else if (Trim(line).empty())
            self.HeadersComplete();
        else if (const size_t colon = line.find(':'); colon != std::string::npos)
            self.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        return size * count;
    }

    static size_t Body(char* data, size_t size, size_t count, void* user)
    {
        Attempt& self = *static_cast<Attempt*>(user);
        const size_t length = size * count;
        if (self.transfer->cancelled)
            return 0;
        if (self.redirecting)
            return length;
        if (self.challenged)
        {
            self.keptBody.insert(self.keptBody.end(), data, data + length);
            return length;
        }
        self.PostResponseOnce();
        if (!self.transfer->WaitForRoom())
            return 0;
        self.PostData(reinterpret_cast<const uint8_t*>(data), length);
        return length;
    }

    void PostUploadProgress(curl_off_t uploadNow, curl_off_t uploadTotal)
    {
        if (uploadNow <= uploaded)
            return;
        const int64_t written = uploadNow - uploaded;
        uploaded = uploadNow;
        Post([written, uploadNow, uploadTotal](URLConnection& connection, URLConnectionDelegate& delegate) {
            delegate.connectionDidSendBodyData(connection, written, uploadNow, uploadTotal);
        });
    }

    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploadNow)
    {
        Attempt& self = *static_cast<Attempt*>(user);
        if (self.transfer->cancelled)
            return 1;
        self.PostUploadProgress(uploadNow, uploadTotal);
        return 0;
    }
};

curl_slist* RequestHeaderList(const CurlLibrary& curl, const MutableURLRequest& request)
{
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.allHTTPHeaderFields())
        list = curl.slistAppend(list, (value.empty() ? name + ";" : name + ": " + value).c_str());
    // libcurl would add a form content type and an Expect to bodies; the request says what it sends.
    if (request.valueForHTTPHeaderField("Content-Type") == nullptr)
        list = curl.slistAppend(list, "Content-Type:");
    return curl.slistAppend(list, "Expect:");
}

// Runs one attempt to its end; CURLE_ABORTED_BY_CALLBACK once the connection was cancelled.
CURLcode Perform(Attempt& attempt, const std::string* user, const std::string* password, std::string& errorText)
{
    const CurlLibrary& curl = *attempt.curl;
    const MutableURLRequest& request = attempt.transfer->request;
    CURL* handle = attempt.handle;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headerList = RequestHeaderList(curl, request);
    curl.easySetopt(handle, CURLOPT_URL, request.url().absoluteString().c_str());
    curl.easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easySetopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easySetopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easySetopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl.easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl.easySetopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl.easySetopt(handle, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
    curl.easySetopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.easySetopt(handle, CURLOPT_LOW_SPEED_TIME, kTimeoutSeconds);
    curl.easySetopt(handle, CURLOPT_HTTPHEADER, headerList);
    const std::vector<uint8_t>& body = request.HTTPBody();
    if (request.HTTPMethod() == "POST" || !body.empty())
    {
        curl.easySetopt(handle, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
        curl.easySetopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    }
    if (request.HTTPMethod() != "GET" && request.HTTPMethod() != "POST")
        curl.easySetopt(handle, CURLOPT_CUSTOMREQUEST, request.HTTPMethod().c_str());
    if (user != nullptr)
    {
        curl.easySetopt(handle, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl.easySetopt(handle, CURLOPT_USERNAME, user->c_str());
        curl.easySetopt(handle, CURLOPT_PASSWORD, password->c_str());
    }
    curl.easySetopt(handle, CURLOPT_HEADERFUNCTION, &Attempt::Header);
    curl.easySetopt(handle, CURLOPT_HEADERDATA, &attempt);
    curl.easySetopt(handle, CURLOPT_WRITEFUNCTION, &Attempt::Body);
    curl.easySetopt(handle, CURLOPT_WRITEDATA, &attempt);
    curl.easySetopt(handle, CURLOPT_XFERINFOFUNCTION, &Attempt::Progress);
    curl.easySetopt(handle, CURLOPT_XFERINFODATA, &attempt);
    curl.easySetopt(handle, CURLOPT_NOPROGRESS, 0L);

    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    CURLM* multi = curl.multiInit();
    curl.multiAddHandle(multi, handle);
    int running = 1;
    while (!attempt.transfer->cancelled)
    {
        if (curl.multiPerform(multi, &running) != CURLM_OK)
            break;
        if (running == 0)
        {
            int remaining = 0;
            if (CURLMsg* message = curl.multiInfoRead(multi, &remaining); message != nullptr && message->msg == CURLMSG_DONE)
                result = message->data.result;
            break;
        }
        curl.multiPoll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
    curl.multiRemoveHandle(multi, handle);
    curl.multiCleanup(multi);
    curl.slistFreeAll(headerList);
    if (attempt.transfer->cancelled)
        return CURLE_ABORTED_BY_CALLBACK;
    // The last progress call may come before the last bytes went out.
    curl_off_t uploaded = 0;
    if (result == CURLE_OK && curl.easyGetinfo(handle, CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK)
        attempt.PostUploadProgress(uploaded, curl_off_t(body.size()));
    errorText = errorBuffer[0] != '\0' ? errorBuffer : curl.easyStrerror(result);
    return result;
}

void PostFailure(Attempt& attempt, int code, const std::string& text)
{
    const PlatformError error{URLErrorDomain, code, text};
    attempt.Post([error](URLConnection& connection, URLConnectionDelegate& delegate) { delegate.connectionDidFailWithError(connection, error); },
                 true);
}

void PostFinish(Attempt& attempt)
{
    attempt.PostResponseOnce();
    attempt.Post([](URLConnection& connection, URLConnectionDelegate& delegate) { delegate.connectionDidFinishLoading(connection); }, true);
}

// Raises the challenge on the main thread and waits for its answer.
Answer Challenge(const std::shared_ptr<URLConnectionTransfer>& transfer, Attempt& attempt, int failures)
{
    URLAuthenticationChallenge challenge(URLAuthenticationMethodHTTPBasic, failures, transfer);
    attempt.Post([challenge](URLConnection& connection, URLConnectionDelegate& delegate) mutable {
        delegate.connectionWillSendRequestForAuthenticationChallenge(connection, challenge);
    });
    return transfer->WaitForAnswer();
}

void Run(const std::shared_ptr<URLConnectionTransfer>& transfer)
{
    const CurlLibrary* curl = GetCurlLibrary();
    std::string user;
    std::string password;
    bool hasCredential = false;
    for (int failures = 0;; ++failures)
    {
        Attempt attempt;
        attempt.transfer = transfer;
        attempt.curl = curl;
        if (curl == nullptr || (attempt.handle = curl->easyInit()) == nullptr)
        {
            PostFailure(attempt, URLErrorUnknown, "The HTTP transport is unavailable");
            return;
        }
        std::string errorText;
        const CURLcode result = Perform(attempt, hasCredential ? &user : nullptr, hasCredential ? &password : nullptr, errorText);
        curl->easyCleanup(attempt.handle);
        attempt.handle = nullptr;
        if (result == CURLE_ABORTED_BY_CALLBACK)
            return;
        if (result != CURLE_OK)
        {
            PostFailure(attempt, ErrorCodeFor(result), errorText);
            return;
        }
        if (!attempt.challenged)
        {
            PostFinish(attempt);
            return;
        }
        switch (Challenge(transfer, attempt, failures))
        {
            case Answer::kNone:
                return;
            case Answer::kCredential:
            {
                std::lock_guard<std::mutex> lock(transfer->mutex);
                user = transfer->credentialUser;
                password = transfer->credentialPassword;
                hasCredential = true;
                break;
            }
            case Answer::kCancel:
                PostFailure(attempt, URLErrorUserCancelledAuthentication, "The user cancelled authentication.");
                return;
            case Answer::kDefaultHandling:
                // Without a credential the 401 answer itself is the response.
                attempt.challenged = false;
                attempt.PostResponseOnce();
                if (!attempt.keptBody.empty())
                    attempt.PostData(attempt.keptBody.data(), attempt.keptBody.size());
                PostFinish(attempt);
                return;
        }
    }
}
} // namespace

URLAuthenticationChallenge::URLAuthenticationChallenge(std::string authenticationMethod, int previousFailureCount,
                                                       std::weak_ptr<URLConnectionTransfer> sender)
    : m_State(std::make_shared<State>())
{
    m_State->method = std::move(authenticationMethod);
    m_State->previousFailureCount = previousFailureCount;
    m_State->sender = std::move(sender);
}

const std::string& URLAuthenticationChallenge::authenticationMethod() const
{
    return m_State->method;
}

int URLAuthenticationChallenge::previousFailureCount() const
{
    return m_State->previousFailureCount;
}

void URLAuthenticationChallenge::useCredential(const std::string& user, const std::string& password, int)
{
    Settle(Answer::kCredential, user, password);
}

void URLAuthenticationChallenge::cancel()
{
    Settle(Answer::kCancel, std::string(), std::string());
}

void URLAuthenticationChallenge::performDefaultHandling()
{
    Settle(Answer::kDefaultHandling, std::string(), std::string());
}

URLAuthenticationChallenge::Answer URLAuthenticationChallenge::answer() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->answer;
}

const std::string& URLAuthenticationChallenge::credentialUser() const
{
    return m_State->user;
}

const std::string& URLAuthenticationChallenge::credentialPassword() const
{
    return m_State->password;
}

void URLAuthenticationChallenge::Settle(Answer answer, const std::string& user, const std::string& password)
{
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        if (m_State->answer != Answer::kNone)
            return;
        m_State->answer = answer;
        m_State->user = user;
        m_State->password = password;
    }
    if (const std::shared_ptr<URLConnectionTransfer> sender = m_State->sender.lock())
        sender->Settle(answer, user, password);
}

std::shared_ptr<URLConnection> URLConnection::connectionWithRequest(const MutableURLRequest& request,
                                                                    std::shared_ptr<URLConnectionDelegate> delegate)
{
    if (!IsMainRunLoopInstalled())
    {
        DeviceLog("URLConnection: no main run loop to deliver %s to", request.url().absoluteString().c_str());
        return nullptr;
    }
    std::shared_ptr<URLConnection> connection(new URLConnection(request, std::move(delegate)));
    connection->m_Transfer = std::make_shared<URLConnectionTransfer>(request);
    connection->m_Transfer->connection = connection;
    AddRunning(connection->m_Transfer);
    connection->m_Transfer->worker = std::thread([transfer = connection->m_Transfer] { Run(transfer); });
    return connection;
}

URLConnection::~URLConnection()
{
    m_Transfer->Cancel();
    m_Transfer->Join();
    RemoveRunning(m_Transfer);
}

void URLConnection::cancelAllAndWait()
{
    std::vector<std::shared_ptr<URLConnectionTransfer>> transfers;
    {
        RunningTransfers& running = Running();
        std::lock_guard<std::mutex> lock(running.mutex);
        transfers = running.transfers;
    }
    for (const std::shared_ptr<URLConnectionTransfer>& transfer : transfers)
        transfer->Cancel();
    for (const std::shared_ptr<URLConnectionTransfer>& transfer : transfers)
        transfer->Join();
}

void URLConnection::cancel()
{
    m_Transfer->Cancel();
    m_Delegate.reset();
}
