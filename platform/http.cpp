#include "platform/http.h"

#include "platform/text.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constexpr int kPollIntervalMs = 1000;

std::mutex& DefaultLimitsMutex() {
    static std::mutex mutex;
    return mutex;
}

HttpLimits& DefaultLimits() {
    static HttpLimits limits;
    return limits;
}

bool LimitsAreValid(const HttpLimits& limits) {
    return limits.connectTimeoutMs > 0 && limits.totalTimeoutMs > 0;
}

void InitializeCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Bytes that may not appear raw in a request line: controls, space, non-ASCII, unsafe marks.
bool NeedsEscape(unsigned char byte) {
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

} // namespace

// One GET on its own easy and multi handle. The body is taken from the socket only while the
// reader waits for more, so what is held in memory stays within one round of the socket.
struct CInternetFile::Transfer {
    Transfer(DWORD_PTR context, const HttpLimits& limits)
        : context(context), maxBodyBytes(limits.maxBodyBytes) {}
    ~Transfer() { Release(); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    void Start(const std::string& url, const HttpLimits& limits);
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
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    std::vector<char> pending;
    size_t offset = 0;
    ULONGLONG received = 0;
    bool bodyStarted = false;
    bool ended = false;
    CURLcode result = CURLE_OK;
    DWORD abortError = 0; // set when this side stopped the transfer
    char errorText[CURL_ERROR_SIZE] = {};
};

void CInternetFile::Transfer::Start(const std::string& url, const HttpLimits& limits) {
    easy = curl_easy_init();
    multi = curl_multi_init();
    if (easy == nullptr || multi == nullptr) {
        Throw(ERROR_INTERNET_INTERNAL_ERROR, "HTTP client could not be initialised");
    }
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeoutMs));
    const auto cap = static_cast<curl_off_t>(std::min<ULONGLONG>(limits.maxBodyBytes, INT64_MAX));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, cap);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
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
        return size * count == 0 ? 1 : 0;
    }
}

size_t CInternetFile::Transfer::TakeBody(const char* data, size_t bytes) {
    if (!bodyStarted && !IsSuccessStatus(ResponseStatus())) {
        abortError = ERROR_HTTP_STATUS_NOT_SUCCESS;
        return bytes == 0 ? 1 : 0; // any count other than bytes aborts
    }
    bodyStarted = true;
    if (bytes > maxBodyBytes - received) {
        abortError = ERROR_HTTP_BODY_TOO_LARGE;
        return 0;
    }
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
    while (!ended && !ready()) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            Throw(ERROR_INTERNET_INTERNAL_ERROR, "HTTP transfer could not proceed");
        }
        CollectEnd();
        if (ended || ready()) {
            return;
        }
        // Waits for the socket, or less when a time-out of the transfer falls due sooner.
        if (curl_multi_poll(multi, nullptr, 0, kPollIntervalMs, nullptr) != CURLM_OK) {
            Throw(ERROR_INTERNET_INTERNAL_ERROR, "HTTP transfer could not proceed");
        }
    }
}

void CInternetFile::Transfer::CollectEnd() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            result = message->data.result;
            ended = true;
        }
    }
}

void CInternetFile::Transfer::ThrowIfFailed() const {
    if (!ended) {
        return;
    }
    if (abortError == ERROR_HTTP_BODY_TOO_LARGE) {
        Throw(abortError, "HTTP answer exceeds " + std::to_string(maxBodyBytes) + " bytes");
    }
    const long status = ResponseStatus();
    if (abortError == ERROR_HTTP_STATUS_NOT_SUCCESS || result == CURLE_HTTP_RETURNED_ERROR ||
        (result == CURLE_OK && !IsSuccessStatus(status))) {
        Throw(ERROR_HTTP_STATUS_NOT_SUCCESS, "HTTP status " + std::to_string(status));
    }
    if (result == CURLE_OK) {
        return;
    }
    const std::string detail = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
    Throw(ErrorForCurlCode(result), "HTTP transfer failed: " + detail);
}

void CInternetFile::Transfer::Throw(DWORD error, const std::string& message) const {
    throw CInternetException(context, error, message);
}

void CInternetFile::Transfer::WaitForBodyOrEnd() {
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
    PumpUntil([this] { return HasPendingBytes(); });
    ThrowIfFailed();
    const size_t copied = std::min<size_t>(count, pending.size() - offset);
    if (copied == 0) {
        return 0; // the end of a complete body
    }
    std::memcpy(buffer, pending.data() + offset, copied);
    offset += copied;
    return static_cast<UINT>(copied);
}

void CInternetFile::Transfer::Release() {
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
    pending.shrink_to_fit();
    offset = 0;
}

CInternetFile::CInternetFile(DWORD_PTR context, std::unique_ptr<Transfer> transfer)
    : context_(context), transfer_(std::move(transfer)) {}

CInternetFile::~CInternetFile() = default;

UINT CInternetFile::Read(void* buffer, UINT count) {
    if (!transfer_) {
        throw CInternetException(context_, ERROR_INTERNET_INTERNAL_ERROR, "HTTP read after Close");
    }
    return transfer_->Read(buffer, count);
}

void CInternetFile::Close() {
    transfer_.reset();
}

CInternetSession::CInternetSession() : limits_(GetDefaultLimits()) {}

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
    auto transfer = std::make_unique<CInternetFile::Transfer>(context, limits_);
    transfer->Start(*encoded, limits_);
    transfer->WaitForBodyOrEnd();
    return new CInternetFile(context, std::move(transfer));
}

bool CInternetSession::SetLimits(const HttpLimits& limits) {
    if (!LimitsAreValid(limits)) {
        return false;
    }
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
