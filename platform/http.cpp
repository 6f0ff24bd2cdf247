/*
 * Fetches http: addresses through libcurl in two ways. CInternetSession::OpenURL escapes the
 * address and starts a GET on a Transfer, which pulls body bytes off the socket only while
 * CInternetFile::Read waits for them. GetHttpConnection, then OpenRequest, then exactly one
 * SendRequest runs a blocking POST that buffers the whole answer; InternetReadFile then copies
 * from that buffer and reports any transfer error only after the last byte. Both paths take their
 * time-outs and body cap from HttpLimits, which a session copies from the process-wide defaults
 * when it is built. Both share IdleWatch and the code-to-error mapping, and most failures are
 * thrown as CInternetException.
 */
#include "platform/http.h"

#include "platform/text.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Upper bound on each socket wait, so the pump regains control at least this often to let
// time-outs be checked.
constexpr DWORD kPollIntervalMs = 1000;

// Function-local statics are built on first use; this mutex guards the defaults that every new
// session copies.
std::mutex& DefaultLimitsMutex() {
    static std::mutex mutex;
    return mutex;
}

HttpLimits& DefaultLimits() {
    static HttpLimits limits;
    return limits;
}

// Accepts limits only when all three time-outs are above zero; maxBodyBytes and maxRedirects are
// not checked.
bool LimitsAreValid(const HttpLimits& limits) {
    return limits.connectTimeoutMs > 0 && limits.totalTimeoutMs > 0 && limits.idleTimeoutMs > 0;
}

// Fails a transfer through its progress callback when its byte counts stood still for the
// idle time-out.
class IdleWatch {
public:
    // Turns libcurl's progress callbacks on and starts the idle clock now. libcurl keeps this
    // pointer, so the watch must outlive every transfer on the handle.
    void Attach(CURL* easy, DWORD idleTimeoutMs) {
        limit = std::chrono::milliseconds(idleTimeoutMs);
        lastMove = std::chrono::steady_clock::now();
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &IdleWatch::OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    }
    // Starts the idle period again: time while nobody waits on the transfer does not count.
    void Resume() { lastMove = std::chrono::steady_clock::now(); }
    // The client's error for a transfer's result.
    DWORD ErrorFor(CURLcode result) const;

private:
    static int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t,
                          curl_off_t uploaded) {
        auto* watch = static_cast<IdleWatch*>(user);
        const auto now = std::chrono::steady_clock::now();
        const curl_off_t moved = downloaded + uploaded;
        // Any change in the combined byte count restarts the clock. For example, if 1500 bytes
        // have moved and the count is still 1500 two seconds later under a 1000 ms limit, the
        // watch expires and the transfer is aborted.
        if (moved != watch->bytesMoved) {
            watch->bytesMoved = moved;
            watch->lastMove = now;
            return 0;
        }
        if (now - watch->lastMove < watch->limit)
            return 0;
        watch->expired = true;
        return 1; // aborts the transfer
    }

    std::chrono::milliseconds limit{0};
    std::chrono::steady_clock::time_point lastMove;
    // The last combined byte total seen. expired separates this watch's own abort from other
    // callback aborts, so ErrorFor can name the idle time-out.
    curl_off_t bytesMoved = 0;
    bool expired = false;
};

void InitializeCurlOnce() {
    static std::once_flag once;
    // Global initialisation runs once per process, whichever thread gets here first; its result is
    // not checked.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Bytes that may not appear raw in a request line: controls, space, non-ASCII, unsafe marks.
bool NeedsEscape(unsigned char byte) {
    // Values up to 0x20 cover controls and space, and 0x7F and above cover DEL and every byte of a
    // non-ASCII UTF-8 sequence. '%' is not in the set, so an address already escaped, such as
    // a%20b, passes through unchanged.
    return byte <= 0x20 || byte >= 0x7F || std::strchr("\"<>\\^`{|}", byte) != nullptr;
}

// The address as UTF-8 with unsafe bytes percent-escaped; empty when a character is not a
// Unicode scalar value.
std::optional<std::string> EncodeUrl(const wchar_t* url) {
    std::string utf8;
    if (!platform::WideToUtf8(url, utf8)) {
        return std::nullopt;
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    // Each unsafe byte becomes '%' plus two upper-case hex digits: a space becomes %20, and é
    // (UTF-8 C3 A9) becomes %C3%A9.
    for (unsigned char byte : utf8) {
        if (!NeedsEscape(byte)) {
            escaped += static_cast<char>(byte);
            continue;
        }
        escaped += '%';
        escaped += kHex[byte >> 4];
        escaped += kHex[byte & 0x0F];
    }
    return escaped;
}

bool HasHttpScheme(const std::string& url) {
    static const char kScheme[] = "http://";
    const size_t length = sizeof(kScheme) - 1;
    if (url.size() < length) {
        return false;
    }
    return std::equal(url.begin(), url.begin() + length, kScheme, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// Any code not listed maps to ERROR_INTERNET_INTERNAL_ERROR.
DWORD ErrorForCurlCode(CURLcode code) {
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_PARTIAL_FILE:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_TOO_MANY_REDIRECTS:
        return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_HTTP_RETURNED_ERROR:
        return ERROR_HTTP_STATUS_NOT_SUCCESS;
    case CURLE_FILESIZE_EXCEEDED:
        return ERROR_HTTP_BODY_TOO_LARGE;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

bool IsSuccessStatus(long status) {
    return status >= 200 && status <= 299;
}

// Reports the idle time-out only when this watch fired and libcurl says a callback aborted. An
// abort from a write callback, which leaves expired false, falls through to the plain mapping.
DWORD IdleWatch::ErrorFor(CURLcode result) const {
    if (expired && result == CURLE_ABORTED_BY_CALLBACK)
        return ERROR_HTTP_IDLE_TIMEOUT;
    return ErrorForCurlCode(result);
}

// What a failure message says after "HTTP ... failed: ".
std::string FailureDetail(const IdleWatch& watch, CURLcode result, const char* errorText,
                          DWORD idleTimeoutMs) {
    // Prefers libcurl's own message from the error buffer, and falls back to the generic text for
    // the code when the buffer is empty.
    if (watch.ErrorFor(result) == ERROR_HTTP_IDLE_TIMEOUT)
        return "nothing received for " + std::to_string(idleTimeoutMs) + " ms";
    return errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
}

} // namespace

// Turns an error code from this client into a sentence for the user; any other code gets the
// generic transfer failure.
const wchar_t* InternetErrorText(DWORD error) {
    switch (error) {
    case ERROR_INTERNET_TIMEOUT:
        return L"The server did not answer within the time allowed.";
    case ERROR_INTERNET_INVALID_URL:
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME:
        return L"The address is not an http: address that can be fetched.";
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
        return L"The server name could not be resolved.";
    case ERROR_INTERNET_CANNOT_CONNECT:
        return L"The server could not be reached.";
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
        return L"The connection to the server was cut.";
    case ERROR_HTTP_INVALID_SERVER_RESPONSE:
        return L"The server's answer was not valid HTTP.";
    case ERROR_HTTP_REDIRECT_FAILED:
        return L"The server redirected the request too often or elsewhere than to http:.";
    case ERROR_HTTP_STATUS_NOT_SUCCESS:
        return L"The server answered with an error status.";
    case ERROR_HTTP_BODY_TOO_LARGE:
        return L"The server's answer is larger than allowed.";
    case ERROR_HTTP_IDLE_TIMEOUT:
        return L"The server sent nothing for longer than the time allowed.";
    default:
        return L"The network transfer failed.";
    }
}

// The connection cache (and name lookups) that a session's transfers share. Transfers of one
// session may run on different threads, so the library locks each kind of shared data through
// a mutex of its own (it may hold one kind while it takes another).
struct CInternetSession::ConnectionPool {
    // If the share cannot be created, share stays null; Start then skips CURLOPT_SHARE and the
    // transfers run without a common cache.
    ConnectionPool() : share(curl_share_init()) {
        if (share == nullptr)
            return;
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &ConnectionPool::Lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &ConnectionPool::Unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        // Only the connection cache and DNS results are shared.
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    ~ConnectionPool() {
        if (share != nullptr)
            curl_share_cleanup(share);
    }
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<ConnectionPool*>(user)->MutexFor(data).lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<ConnectionPool*>(user)->MutexFor(data).unlock();
    }
    // Each kind of shared data gets its own mutex, indexed by its enum value; a value outside the
    // array falls back to slot 0.
    std::recursive_mutex& MutexFor(curl_lock_data data) {
        const auto index = static_cast<std::size_t>(data);
        return mutexes[index < CURL_LOCK_DATA_LAST ? index : 0];
    }

    CURLSH* share;
    std::recursive_mutex mutexes[CURL_LOCK_DATA_LAST];
};

// One GET on its own easy and multi handle. The body is taken from the socket only while the
// reader waits for more, so what is held in memory stays within one round of the socket.
struct CInternetFile::Transfer {
    // The context tags every exception thrown; the body cap and idle time are kept for messages
    // and for sizing the poll wait.
    Transfer(DWORD_PTR context, const HttpLimits& limits)
        : context(context), maxBodyBytes(limits.maxBodyBytes), idleTimeoutMs(limits.idleTimeoutMs) {
    }
    ~Transfer() { Release(); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // With a share, the transfer takes its connection from the share's cache and gives it
    // back there; pool keeps the share alive as long as the transfer.
    void Start(const std::string& url, const HttpLimits& limits, CURLSH* share,
               std::shared_ptr<void> pool);
    void WaitForBodyOrEnd();
    UINT Read(void* buffer, UINT count);
    void Release();

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    size_t TakeBody(const char* data, size_t bytes);
    bool HasPendingBytes() const { return offset < pending.size(); }
    template <typename Ready> void PumpUntil(Ready ready);
    void CollectEnd();
    void ThrowIfFailed() const;
    [[noreturn]] void Throw(DWORD error, const std::string& message) const;
    long ResponseStatus() const;

    DWORD_PTR context;
    ULONGLONG maxBodyBytes;
    DWORD idleTimeoutMs;
    IdleWatch idle;
    std::shared_ptr<void> connections; // released after the easy handle
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    // pending holds body bytes taken from the socket but not yet read, from offset on. received
    // counts every body byte so far against maxBodyBytes.
    std::vector<char> pending;
    size_t offset = 0;
    ULONGLONG received = 0;
    bool bodyStarted = false;
    bool ended = false;
    CURLcode result = CURLE_OK;
    DWORD abortError = 0; // set when this side stopped the transfer
    char errorText[CURL_ERROR_SIZE] = {};
};

void CInternetFile::Transfer::Start(const std::string& url, const HttpLimits& limits, CURLSH* share,
                                    std::shared_ptr<void> pool) {
    // The pool is taken before the handles are made, so it stays referenced even if Start throws;
    // Release in the destructor then frees whatever was created.
    connections = std::move(pool);
    easy = curl_easy_init();
    multi = curl_multi_init();
    if (easy == nullptr || multi == nullptr) {
        Throw(ERROR_INTERNET_INTERNAL_ERROR, "HTTP client could not be initialised");
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Only http is allowed for the first request and for any redirect, and redirects are followed
    // up to maxRedirects.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeoutMs));
    // The cap is clamped to INT64_MAX because curl_off_t is signed. TakeBody enforces the same cap
    // on the bytes that actually arrive.
    const auto cap = static_cast<curl_off_t>(std::min<ULONGLONG>(limits.maxBodyBytes, INT64_MAX));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, cap);
    // Statuses of 400 and up end the transfer with CURLE_HTTP_RETURNED_ERROR; TakeBody catches the
    // remaining non-2xx statuses on the first body byte.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for its time-outs, which it needs when transfers run on
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    idle.Attach(easy, limits.idleTimeoutMs);
    if (share != nullptr)
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        Throw(ERROR_INTERNET_INTERNAL_ERROR, "HTTP request could not be started");
    }
}

size_t CInternetFile::Transfer::OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    try {
        return transfer->TakeBody(data, size * count);
    } catch (...) { // nothing may unwind through the library
        transfer->abortError = ERROR_INTERNET_INTERNAL_ERROR;
        // Returning a count other than size*count makes libcurl abort; for a zero-byte call, 1 is
        // that other count.
        return size * count == 0 ? 1 : 0;
    }
}

size_t CInternetFile::Transfer::TakeBody(const char* data, size_t bytes) {
    // The status is checked once, at the first body callback. A 304 with a body, for example,
    // aborts here, and ThrowIfFailed later reports it as HTTP status 304.
    if (!bodyStarted && !IsSuccessStatus(ResponseStatus())) {
        abortError = ERROR_HTTP_STATUS_NOT_SUCCESS;
        return bytes == 0 ? 1 : 0; // any count other than bytes aborts
    }
    bodyStarted = true;
    // Written as a subtraction so it cannot overflow: received never exceeds maxBodyBytes. With a
    // cap of 1000, 900 received and a chunk of 200, 200 > 100 and the transfer aborts.
    if (bytes > maxBodyBytes - received) {
        abortError = ERROR_HTTP_BODY_TOO_LARGE;
        return 0;
    }
    // The buffer is emptied only once everything in it has been read; otherwise new bytes are
    // appended behind the unread ones.
    if (offset == pending.size()) {
        pending.clear();
        offset = 0;
    }
    pending.insert(pending.end(), data, data + bytes);
    received += bytes;
    return bytes;
}

long CInternetFile::Transfer::ResponseStatus() const {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

template <typename Ready> void CInternetFile::Transfer::PumpUntil(Ready ready) {
    // Restarts the idle clock so the time the caller spent between reads does not count against
    // the transfer.
    idle.Resume();
    while (!ended && !ready()) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            Throw(ERROR_INTERNET_INTERNAL_ERROR, "HTTP transfer could not proceed");
        }
        CollectEnd();
        // Returns straight after a perform round that finished the transfer or produced bytes,
        // without sitting in a poll.
        if (ended || ready()) {
            return;
        }
        // Waits for the socket, or less when a time-out of the transfer falls due sooner.
        const int waitMs = static_cast<int>(std::min<DWORD>(kPollIntervalMs, idleTimeoutMs));
        if (curl_multi_poll(multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) {
            Throw(ERROR_INTERNET_INTERNAL_ERROR, "HTTP transfer could not proceed");
        }
    }
}

void CInternetFile::Transfer::CollectEnd() {
    int queued = 0;
    // Drains every queued message; only this handle's DONE message marks the end and records
    // libcurl's result.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            result = message->data.result;
            ended = true;
        }
    }
}

// Nothing is reported while the transfer is still running. Afterwards the checks run in order:
// too-large body first, then status failures, then success, then any other libcurl error.
void CInternetFile::Transfer::ThrowIfFailed() const {
    if (!ended) {
        return;
    }
    if (abortError == ERROR_HTTP_BODY_TOO_LARGE) {
        Throw(abortError, "HTTP answer exceeds " + std::to_string(maxBodyBytes) + " bytes");
    }
    const long status = ResponseStatus();
    // The status test also catches a completed non-2xx answer that had no body, where TakeBody
    // never ran.
    if (abortError == ERROR_HTTP_STATUS_NOT_SUCCESS || result == CURLE_HTTP_RETURNED_ERROR ||
        (result == CURLE_OK && !IsSuccessStatus(status))) {
        Throw(ERROR_HTTP_STATUS_NOT_SUCCESS, "HTTP status " + std::to_string(status));
    }
    if (result == CURLE_OK) {
        return;
    }
    Throw(idle.ErrorFor(result),
          "HTTP transfer failed: " + FailureDetail(idle, result, errorText, idleTimeoutMs));
}

void CInternetFile::Transfer::Throw(DWORD error, const std::string& message) const {
    throw CInternetException(context, error, message);
}

void CInternetFile::Transfer::WaitForBodyOrEnd() {
    // Used by OpenURL, so connection and status failures are thrown from OpenURL rather than from
    // the first Read. An empty 200 answer simply ends with CURLE_OK.
    PumpUntil([this] { return bodyStarted; });
    ThrowIfFailed();
}

UINT CInternetFile::Transfer::Read(void* buffer, UINT count) {
    if (count == 0) {
        return 0;
    }
    if (buffer == nullptr) {
        Throw(ERROR_INTERNET_INTERNAL_ERROR, "HTTP read into a null buffer");
    }
    // Pumps until unread bytes exist or the transfer ends. Once a transfer has ended with an
    // error, the throw comes before any buffered bytes are copied.
    PumpUntil([this] { return HasPendingBytes(); });
    ThrowIfFailed();
    const size_t copied = std::min<size_t>(count, pending.size() - offset);
    // Zero bytes with no exception means the transfer ended successfully and all of the body has
    // been read.
    if (copied == 0) {
        return 0; // the end of a complete body
    }
    std::memcpy(buffer, pending.data() + offset, copied);
    offset += copied;
    return static_cast<UINT>(copied);
}

void CInternetFile::Transfer::Release() {
    // The easy handle is taken out of the multi handle before either is cleaned up.
    if (multi != nullptr && easy != nullptr) {
        curl_multi_remove_handle(multi, easy);
    }
    if (easy != nullptr) {
        curl_easy_cleanup(easy);
        easy = nullptr;
    }
    if (multi != nullptr) {
        curl_multi_cleanup(multi);
        multi = nullptr;
    }
    pending.clear();
    // shrink_to_fit hands the buffer's memory back, not just its contents.
    pending.shrink_to_fit();
    offset = 0;
}

CInternetFile::CInternetFile(DWORD_PTR context, std::unique_ptr<Transfer> transfer)
    : context_(context), transfer_(std::move(transfer)) {}

CInternetFile::~CInternetFile() = default;

UINT CInternetFile::Read(void* buffer, UINT count) {
    if (!transfer_) {
        // After Close the transfer is gone, so a read throws instead of returning 0.
        throw CInternetException(context_, ERROR_INTERNET_INTERNAL_ERROR, "HTTP read after Close");
    }
    return transfer_->Read(buffer, count);
}

void CInternetFile::Close() {
    // Destroying the transfer frees both handles and drops its hold on the session's pool.
    transfer_.reset();
}

// Limits are copied when the session is built; later calls to SetDefaultLimits do not reach
// existing sessions.
CInternetSession::CInternetSession() : limits_(GetDefaultLimits()) {}

CInternetSession::~CInternetSession() = default;

// The flags are ignored. The null, encoding and scheme checks all run before libcurl is
// initialised.
CStdioFile* CInternetSession::OpenURL(LPCWSTR url, DWORD_PTR context, DWORD /*flags*/) {
    if (url == nullptr) {
        throw CInternetException(context, ERROR_INTERNET_INVALID_URL, "HTTP address missing");
    }
    const std::optional<std::string> encoded = EncodeUrl(url);
    if (!encoded) {
        throw CInternetException(context, ERROR_INTERNET_INVALID_URL, "HTTP address malformed");
    }
    if (!HasHttpScheme(*encoded)) {
        throw CInternetException(context, ERROR_INTERNET_UNRECOGNIZED_SCHEME,
                                 "only http:// addresses are fetched");
    }
    InitializeCurlOnce();
    // The pool is created on the first OpenURL and shared by the session's transfers; each
    // transfer holds a reference, so an open file keeps the pool alive after the session is gone.
    if (!connections_)
        connections_ = std::make_shared<ConnectionPool>();
    auto transfer = std::make_unique<CInternetFile::Transfer>(context, limits_);
    transfer->Start(*encoded, limits_, connections_->share, connections_);
    transfer->WaitForBodyOrEnd();
    // The caller owns the returned file.
    return new CInternetFile(context, std::move(transfer));
}

bool CInternetSession::SetLimits(const HttpLimits& limits) {
    if (!LimitsAreValid(limits)) {
        return false;
    }
    // Affects later OpenURL calls and connections created afterwards; GetHttpConnection copies
    // limits_ when it is called.
    limits_ = limits;
    return true;
}

bool CInternetSession::SetDefaultLimits(const HttpLimits& limits) {
    if (!LimitsAreValid(limits)) {
        return false;
    }
    std::lock_guard lock(DefaultLimitsMutex());
    DefaultLimits() = limits;
    return true;
}

HttpLimits CInternetSession::GetDefaultLimits() {
    std::lock_guard lock(DefaultLimitsMutex());
    return DefaultLimits();
}

// ---- Requests over a connection: CHttpConnection, CHttpFile, InternetReadFile ----

namespace {

// A host name or address as a request may name it: letters, digits, '.', '-', '_', or an
// IPv6 address in brackets; nothing that could end the host part of an address.
bool IsServerName(const std::string& server) {
    // The bracket form needs at least one character inside: [::1] passes and [] fails. A plain
    // name holding ':', '/', '@' or '?' is refused, so it cannot change the URL that OpenRequest
    // builds.
    if (server.empty()) {
        return false;
    }
    if (server.front() == '[') {
        return server.size() > 2 && server.back() == ']' &&
               std::all_of(server.begin() + 1, server.end() - 1, [](unsigned char c) {
                   return std::isxdigit(c) || c == ':' || c == '.';
               });
    }
    return std::all_of(server.begin(), server.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == '_';
    });
}

// 8-bit text of the session's agent; false when it holds a control character.
bool AgentText(LPCWSTR agent, std::string& text) {
    text.clear();
    if (agent == nullptr) {
        return true;
    }
    for (const wchar_t* c = agent; *c != L'\0'; ++c) {
        char byte = '?';
        // Each wide character is converted on its own through the ANSI code page; if a conversion
        // fails, the byte stays '?'.
        WideCharToMultiByte(CP_ACP, 0, c, 1, &byte, 1, nullptr, nullptr);
        if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) {
            return false;
        }
        text += byte;
    }
    return true;
}

[[noreturn]] void ThrowInternet(DWORD_PTR context, DWORD error, const std::string& message) {
    throw CInternetException(context, error, message);
}

} // namespace

// One request and, once sent, its whole answer.
struct InternetRequest {
    // Filled in by OpenRequest; the fields below record the state of the send and the buffered
    // answer.
    DWORD_PTR context = 1;
    std::string url;
    std::string agent;
    HttpLimits limits;
    bool followRedirects = false;

    bool sent = false;
    bool closed = false;
    std::vector<char> body;
    size_t offset = 0;
    DWORD failure = 0; // the error after the last byte of body; 0 for a complete answer
    // Set when the body cap is hit or when appending to the buffer throws.
    bool overflow = false;

    void Send(const char* data, size_t size);

private:
    static size_t OnBody(char* data, size_t size, size_t count, void* user);
};

size_t InternetRequest::OnBody(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<InternetRequest*>(user);
    const size_t bytes = size * count;
    // Uses the same non-overflowing comparison as TakeBody; body.size() never exceeds the cap.
    if (bytes > request->limits.maxBodyBytes - request->body.size()) {
        request->overflow = true;
        return bytes == 0 ? 1 : 0; // any count other than bytes aborts
    }
    try {
        request->body.insert(request->body.end(), data, data + bytes);
    } catch (...) { // nothing may unwind through the library
        request->overflow = true;
        return bytes == 0 ? 1 : 0;
    }
    return bytes;
}

void InternetRequest::Send(const char* data, size_t size) {
    InitializeCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    // Empty values remove the headers libcurl would add on its own.
    curl_slist* headers = nullptr;
    // If an append fails, the list stops short. Only a failure on the very first append leaves the
    // list empty, and that case is reported below.
    for (const char* header : {"Accept:", "Content-Type:", "Expect:"}) {
        curl_slist* grown = curl_slist_append(headers, header);
        if (grown == nullptr) {
            break;
        }
        headers = grown;
    }
    // Both the list and the easy handle are freed on every path, including the throws that follow.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers,
                                                                           curl_slist_free_all);
    if (!easy || headers == nullptr) {
        ThrowInternet(context, ERROR_INTERNET_INTERNAL_ERROR,
                      "HTTP client could not be initialised");
    }
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    // Forces HTTP/1.1.
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeoutMs));
    const auto cap = static_cast<curl_off_t>(std::min<ULONGLONG>(limits.maxBodyBytes, INT64_MAX));
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, cap);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    // A POST with an explicit size, so the body may be empty or hold zero bytes. The empty string
    // keeps the pointer from ever being null, and libcurl reads data in place during the blocking
    // perform.
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, size == 0 ? "" : data);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    if (!agent.empty()) {
        curl_easy_setopt(handle, CURLOPT_USERAGENT, agent.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &InternetRequest::OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    // Lives on the stack across the blocking perform, which is as long as libcurl uses it.
    IdleWatch idle;
    idle.Attach(handle, limits.idleTimeoutMs);

    // Blocks until the transfer ends; the whole answer builds up in body.
    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // A status of 0 means no response line arrived, which is thrown at once. Any answer with a
    // status, even 404, counts as sent, and its body stays readable because FAILONERROR is off.
    if (status == 0) {
        ThrowInternet(context, idle.ErrorFor(result),
                      "HTTP request failed: " +
                          FailureDetail(idle, result, errorText, limits.idleTimeoutMs));
    }
    sent = true;
    // Errors after the answer began are stored rather than thrown; InternetReadFile reports them
    // once the buffered bytes run out.
    if (overflow || result == CURLE_FILESIZE_EXCEEDED) {
        failure = ERROR_HTTP_BODY_TOO_LARGE;
    } else if (result != CURLE_OK) {
        failure = idle.ErrorFor(result);
    }
}

CHttpFile::CHttpFile(DWORD_PTR context, std::unique_ptr<InternetRequest> request)
    : context_(context), request_(std::move(request)) {}

CHttpFile::~CHttpFile() = default;

BOOL CHttpFile::SendRequest(LPCWSTR headers, DWORD headersLength, LPVOID optional,
                            DWORD optionalLength) {
    // Only a non-empty block of extra headers is refused; null, zero length or an empty string
    // passes.
    if ((headers != nullptr && headersLength != 0 && headers[0] != L'\0')) {
        ThrowInternet(context_, ERROR_INTERNET_INTERNAL_ERROR, "extra request headers");
    }
    // A request may be sent only once, and never after Close.
    if (request_->sent || request_->closed) {
        ThrowInternet(context_, ERROR_INTERNET_INCORRECT_HANDLE_STATE, "HTTP request sent twice");
    }
    const char* data = optional != nullptr ? static_cast<const char*>(optional) : "";
    // A null body pointer sends an empty body whatever length is given.
    request_->Send(data, optional != nullptr ? optionalLength : 0);
    return TRUE;
}

// Only records the size; InternetReadFile copies from the buffered body without using it.
BOOL CHttpFile::SetReadBufferSize(UINT bytes) {
    readBufferSize_ = bytes;
    return TRUE;
}

// The request object survives Close but its body is freed; later reads fail with
// ERROR_INTERNET_INCORRECT_HANDLE_STATE.
void CHttpFile::Close() {
    request_->closed = true;
    request_->body.clear();
    request_->body.shrink_to_fit();
    request_->offset = 0;
}

CHttpConnection::CHttpConnection(std::string server, INTERNET_PORT port, std::string agent,
                                 const HttpLimits& limits)
    : server_(std::move(server)), port_(port), agent_(std::move(agent)), limits_(limits) {}

CHttpFile* CHttpConnection::OpenRequest(int verb, LPCWSTR object, LPCWSTR referer,
                                        DWORD_PTR context, LPCWSTR* acceptTypes, LPCWSTR version,
                                        DWORD flags) {
    // Only a plain POST is accepted, with no referer, accept types or version.
    if (verb != HTTP_VERB_POST || referer != nullptr || acceptTypes != nullptr ||
        version != nullptr) {
        ThrowInternet(context, ERROR_INTERNET_INTERNAL_ERROR, "HTTP request form not supported");
    }
    // A leading '/' is added when missing, so "api?x=1" becomes "/api?x=1" and a null object
    // becomes "/". The path is then escaped like an OpenURL address, keeping '?' so a query
    // survives.
    std::wstring path = object != nullptr ? object : L"";
    if (path.empty() || path.front() != L'/') {
        path.insert(path.begin(), L'/');
    }
    const std::optional<std::string> encoded = EncodeUrl(path.c_str());
    if (!encoded) {
        ThrowInternet(context, ERROR_INTERNET_INVALID_URL, "HTTP object malformed");
    }
    auto request = std::make_unique<InternetRequest>();
    request->context = context;
    request->url = "http://" + server_ + ":" + std::to_string(port_) + *encoded;
    request->agent = agent_;
    request->limits = limits_;
    // Redirects are followed unless INTERNET_FLAG_NO_AUTO_REDIRECT is given.
    request->followRedirects = (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    return new CHttpFile(context, std::move(request));
}

CInternetSession::CInternetSession(LPCWSTR agent, DWORD_PTR context, DWORD accessType,
                                   LPCWSTR proxyName, LPCWSTR proxyBypass, DWORD flags)
    : limits_(GetDefaultLimits()), context_(context) {
    // Any proxy name or bypass list, any access type other than the preconfigured one, or any
    // flags make the session refuse to be built.
    const bool hasProxy = (proxyName != nullptr && proxyName[0] != L'\0') ||
                          (proxyBypass != nullptr && proxyBypass[0] != L'\0');
    if (accessType != PRE_CONFIG_INTERNET_ACCESS || hasProxy || flags != 0) {
        ThrowInternet(context, ERROR_INTERNET_INTERNAL_ERROR,
                      "internet session form not supported");
    }
    if (!AgentText(agent, agent_)) {
        ThrowInternet(context, ERROR_INTERNET_INTERNAL_ERROR, "agent holds a control character");
    }
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCWSTR server, INTERNET_PORT port,
                                                     LPCWSTR userName, LPCWSTR password) {
    std::string host;
    // The name is converted to UTF-8 and must pass IsServerName before it goes into any URL.
    if (server == nullptr || !platform::WideToUtf8(server, host) || !IsServerName(host)) {
        ThrowInternet(context_, ERROR_INTERNET_INVALID_URL, "HTTP server name malformed");
    }
    if ((userName != nullptr && userName[0] != L'\0') ||
        (password != nullptr && password[0] != L'\0')) {
        ThrowInternet(context_, ERROR_INTERNET_INTERNAL_ERROR, "HTTP log-on not supported");
    }
    // INTERNET_INVALID_PORT_NUMBER stands for the default http port.
    const INTERNET_PORT used =
        port == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_HTTP_PORT : port;
    // The caller owns the returned connection, which copies the session's agent and limits.
    return new CHttpConnection(host, used, agent_, limits_);
}

BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD toRead, DWORD* read) {
    // *read is zeroed first so that every failure reports zero bytes.
    if (read != nullptr) {
        *read = 0;
    }
    if (file == nullptr || read == nullptr || (buffer == nullptr && toRead != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!file->sent || file->closed) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    // Copies the smaller of the request and what remains: with a 10-byte body, offset 8 and toRead
    // 5, it copies 2.
    const size_t copied = std::min<size_t>(toRead, file->body.size() - file->offset);
    // A stored transfer error appears only after every buffered byte is consumed and more are
    // asked for. A complete answer ends with TRUE and 0 bytes, and toRead 0 always succeeds.
    if (copied == 0 && toRead != 0 && file->failure != 0) {
        SetLastError(file->failure);
        return FALSE;
    }
    if (copied != 0) {
        std::memcpy(buffer, file->body.data() + file->offset, copied);
    }
    file->offset += copied;
    *read = static_cast<DWORD>(copied);
    return TRUE;
}

namespace {

bool StartsWithHttpScheme(const std::wstring& url) {
    static const wchar_t kScheme[] = L"http://";
    const size_t length = sizeof(kScheme) / sizeof(wchar_t) - 1;
    return url.size() >= length &&
           std::equal(url.begin(), url.begin() + length, kScheme, [](wchar_t a, wchar_t b) {
               // Lower-cases only ASCII letters of the input before comparing.
               return (a >= L'A' && a <= L'Z' ? a - L'A' + L'a' : a) == b;
           });
}

// A port of 1 to 65535 written in decimal digits.
bool ParsePort(const std::wstring& text, INTERNET_PORT& port) {
    // Up to five digits are allowed, and leading zeros are fine ("0080" gives 80). "0" and "65536"
    // fail the range check below.
    if (text.empty() || text.size() > 5) {
        return false;
    }
    unsigned value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    if (value == 0 || value > 65535) {
        return false;
    }
    port = static_cast<INTERNET_PORT>(value);
    return true;
}

} // namespace

BOOL AfxParseURL(LPCWSTR url, DWORD& serviceType, std::wstring& server, std::wstring& object,
                 INTERNET_PORT& port) {
    serviceType = AFX_INET_SERVICE_UNK;
    server.clear();
    object.clear();
    port = INTERNET_DEFAULT_HTTP_PORT;
    std::wstring text = url != nullptr ? url : L"";
    text.erase(std::min(text.find(L'#'), text.size())); // a fragment is never sent
    if (!StartsWithHttpScheme(text)) {
        return FALSE;
    }
    const size_t hostStart = 7;
    const size_t objectStart = std::min(text.find_first_of(L"/?", hostStart), text.size());
    const std::wstring authority = text.substr(hostStart, objectStart - hostStart);
    // A ':' after a closing bracket (or anywhere without brackets) starts the port.
    const size_t bracket = authority.rfind(L']');
    // For "[::1]:8080" the search starts at the ']' (index 4) and finds ':' at 5, giving host
    // "[::1]" and port 8080. "[::1]" alone has no port, and "h:81" splits at index 1.
    const size_t colon = authority.find(L':', bracket == std::wstring::npos ? 0 : bracket);
    std::wstring host = authority.substr(0, colon);
    INTERNET_PORT parsedPort = INTERNET_DEFAULT_HTTP_PORT;
    // An empty host, user info ('@'), or a bad port fails the parse; the outputs keep their reset
    // values, with serviceType unknown and server empty.
    if (host.empty() || authority.find(L'@') != std::wstring::npos ||
        (colon != std::wstring::npos && !ParsePort(authority.substr(colon + 1), parsedPort))) {
        return FALSE;
    }
    serviceType = AFX_INET_SERVICE_HTTP;
    server = std::move(host);
    // An address with no path gets "/" as its object.
    object = objectStart < text.size() ? text.substr(objectStart) : L"/";
    if (object.front() != L'/') {
        object.insert(object.begin(), L'/');
    }
    port = parsedPort;
    return TRUE;
}

void AfxThrowInternetException(DWORD_PTR context, DWORD error) {
    // An error of 0 means the thread's last error is reported instead.
    const DWORD code = error != 0 ? error : GetLastError();
    throw CInternetException(context, code, "internet error " + std::to_string(code));
}
