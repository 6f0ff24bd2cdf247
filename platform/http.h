// HTTP client: the internet session, the file it opens for an address, and the exception that
// reports a failed transfer.
//
// Only http:// addresses are fetched; any other scheme, and a redirect to one, is refused.
// Every transfer has a connect time-out, a total time-out, a cap on the body size and a bounded
// number of redirects. A transfer that fails, is cut short (fewer bytes than its
// Content-Length), exceeds the cap or ends in an HTTP status other than 2xx throws
// CInternetException, from OpenURL or from Read: a caller never receives a short or error body
// as a complete answer. Read answers 0 only at the end of a complete body.
#pragma once

#include "platform/types.h"

#include <memory>
#include <stdexcept>
#include <string>

using DWORD_PTR = std::uintptr_t;

// Transfer type of OpenURL; HTTP bodies are always passed on byte for byte.
inline constexpr DWORD INTERNET_FLAG_TRANSFER_ASCII = 0x00000001u;

// Error codes carried by CInternetException::m_dwError.
inline constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
inline constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
inline constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr DWORD ERROR_HTTP_REDIRECT_FAILED = 12156;
// This client's own codes: an HTTP status other than 2xx, a body larger than the cap.
inline constexpr DWORD ERROR_HTTP_STATUS_NOT_SUCCESS = 12901;
inline constexpr DWORD ERROR_HTTP_BODY_TOO_LARGE = 12902;

// Thrown by value; catch by reference.
class CInternetException : public std::runtime_error {
public:
    CInternetException(DWORD_PTR context, DWORD error, const std::string& message)
        : std::runtime_error(message), m_dwError(error), m_dwContext(context) {}

    DWORD m_dwError;
    DWORD_PTR m_dwContext;
};

// Limits of one transfer. Time-outs are in milliseconds and must be above 0.
struct HttpLimits {
    DWORD connectTimeoutMs = 10000;
    DWORD totalTimeoutMs = 60000;
    ULONGLONG maxBodyBytes = 64ull * 1024 * 1024;
    DWORD maxRedirects = 10;
};

// A file opened by CInternetSession::OpenURL; the caller closes and deletes it.
class CStdioFile {
public:
    virtual ~CStdioFile() = default;
    CStdioFile(const CStdioFile&) = delete;
    CStdioFile& operator=(const CStdioFile&) = delete;

    // Copies up to count bytes of the body into buffer; 0 at the end of a complete body.
    virtual UINT Read(void* buffer, UINT count) = 0;
    virtual void Close() = 0;

protected:
    CStdioFile() = default;
};

// The body of an HTTP answer, streamed as the caller reads it.
class CInternetFile : public CStdioFile {
public:
    ~CInternetFile() override;

    // Throws CInternetException when the transfer fails, and on a closed file.
    UINT Read(void* buffer, UINT count) override;
    // Ends the transfer and releases its connection; a second call does nothing.
    void Close() override;

private:
    friend class CInternetSession;
    struct Transfer;
    CInternetFile(DWORD_PTR context, std::unique_ptr<Transfer> transfer);

    DWORD_PTR context_;
    std::unique_ptr<Transfer> transfer_;
};

class CInternetSession {
public:
    // Takes the process-wide default limits current at construction.
    CInternetSession();

    // Sends a GET for the address and waits for the start of the answer. Answers a new
    // CInternetFile (never null); throws CInternetException on any failure.
    CStdioFile* OpenURL(LPCWSTR url, DWORD_PTR context = 1,
                        DWORD flags = INTERNET_FLAG_TRANSFER_ASCII);

    // False, changing nothing, when a time-out is 0.
    bool SetLimits(const HttpLimits& limits);
    const HttpLimits& GetLimits() const { return limits_; }

    // Limits that sessions made afterwards start with.
    static bool SetDefaultLimits(const HttpLimits& limits);
    static HttpLimits GetDefaultLimits();

private:
    HttpLimits limits_;
};
