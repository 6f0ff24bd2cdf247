// HTTP client: the internet session, the file it opens for an address, and the exception that
// reports a failed transfer.
//
// Only http:// addresses are fetched; any other scheme, and a redirect to one, is refused.
// Every transfer has a connect time-out, a total time-out, an idle time-out (nothing received
// or sent for that long), a cap on the body size and a bounded number of redirects. A transfer that
// fails, is cut short (fewer bytes than its Content-Length), exceeds the cap or ends in an HTTP
// status other than 2xx throws CInternetException, from OpenURL or from Read: a caller never
// receives a short or error body as a complete answer. Read answers 0 only at the end of a complete
// body.
#pragma once

#include "platform/kernel.h" // GetLastError after InternetReadFile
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
inline constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
inline constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr DWORD ERROR_HTTP_REDIRECT_FAILED = 12156;
// This client's own codes: an HTTP status other than 2xx, a body larger than the cap, a
// transfer that received nothing for the idle time-out.
inline constexpr DWORD ERROR_HTTP_STATUS_NOT_SUCCESS = 12901;
inline constexpr DWORD ERROR_HTTP_BODY_TOO_LARGE = 12902;
inline constexpr DWORD ERROR_HTTP_IDLE_TIMEOUT = 12903;

// A one-line description of an error code above; a general one for any other code.
const wchar_t* InternetErrorText(DWORD error);

// Thrown by value; catch by reference.
class CInternetException : public std::runtime_error {
public:
    CInternetException(DWORD_PTR context, DWORD error, const std::string& message)
        : std::runtime_error(message), m_dwError(error), m_dwContext(context) {}

    DWORD m_dwError;
    DWORD_PTR m_dwContext;
};

// Limits of one transfer. Time-outs are in milliseconds and must be above 0. The idle time-out
// fails a transfer during which no byte arrived (or left) for that long, so a server that
// accepts and says nothing fails early while a slow one that keeps sending runs to the total
// time-out; it is checked about once a second, or as often as it is short.
struct HttpLimits {
    DWORD connectTimeoutMs = 10000;
    DWORD totalTimeoutMs = 60000;
    DWORD idleTimeoutMs = 15000;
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

class CHttpConnection;

// Access types of a session; the stand-in always uses the machine's configuration (libcurl's
// proxy environment variables).
inline constexpr DWORD PRE_CONFIG_INTERNET_ACCESS = 0;

using INTERNET_PORT = WORD;
inline constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0; // the scheme's default port
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;

// A session keeps its connections open between the transfers it makes, so consecutive
// requests to one server go over one connection.
class CInternetSession {
public:
    // Takes the process-wide default limits current at construction.
    CInternetSession();
    // A session whose requests carry the agent; context is the default context of its
    // connections. Only PRE_CONFIG_INTERNET_ACCESS, no proxy name or bypass list and no flags
    // are supported; anything else throws CInternetException.
    CInternetSession(LPCWSTR agent, DWORD_PTR context, DWORD accessType, LPCWSTR proxyName,
                     LPCWSTR proxyBypass, DWORD flags);
    ~CInternetSession();
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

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

    // A connection to the HTTP server (INTERNET_INVALID_PORT_NUMBER: port 80), with the
    // session's agent and limits; nothing is sent until a request of it is sent. Answers a new
    // CHttpConnection (never null); throws CInternetException for an empty server name or a
    // user name or password (not supported).
    CHttpConnection* GetHttpConnection(LPCWSTR server,
                                       INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER,
                                       LPCWSTR userName = nullptr, LPCWSTR password = nullptr);
    // Connections and files made by GetHttpConnection keep working after the session closes.
    void Close() {}

private:
    struct ConnectionPool;

    HttpLimits limits_;
    std::string agent_; // 8-bit (Windows-1252); empty: no User-Agent header
    DWORD_PTR context_ = 1;
    std::shared_ptr<ConnectionPool> connections_; // made with the first transfer
};

// A request handle as InternetReadFile takes it: the handle of a CHttpFile.
struct InternetRequest;
using HINTERNET = InternetRequest*;

inline constexpr DWORD INTERNET_FLAG_EXISTING_CONNECT = 0x20000000u;
// A redirection answer is handed to the caller as it is instead of being followed.
inline constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000u;

// A request opened by CHttpConnection::OpenRequest; the caller closes and deletes it.
//
// SendRequest sends the request and takes in the whole answer, within the session's limits.
// The answer's body is then read with InternetReadFile on the file's handle, whatever the HTTP
// status (a redirection or an error page is read like any other body). A transfer that fails
// after the answer began (cut, too slow, too large) hands out the bytes that arrived and then
// fails the read, so a short body is never read as a complete one.
class CHttpFile {
public:
    ~CHttpFile();
    CHttpFile(const CHttpFile&) = delete;
    CHttpFile& operator=(const CHttpFile&) = delete;

    // Sends the request with optional (optionalLength bytes, none when null) as its body. The
    // request carries Host, the session's User-Agent and, for a POST, Content-Length: no other
    // header. Extra headers are not supported. TRUE once the answer is in; throws
    // CInternetException when no answer arrived, when the request was sent before, and for
    // extra headers.
    BOOL SendRequest(LPCWSTR headers = nullptr, DWORD headersLength = 0, LPVOID optional = nullptr,
                     DWORD optionalLength = 0);
    // The size of the read-ahead buffer of the file's own reads. InternetReadFile on the
    // handle does not go through it, so the size is only kept; always TRUE.
    BOOL SetReadBufferSize(UINT bytes);
    UINT GetReadBufferSize() const { return readBufferSize_; }

    operator HINTERNET() const { return request_.get(); }
    DWORD_PTR GetContext() const { return context_; }
    // Releases the answer; the handle then refuses reads until the file is deleted. A second
    // call does nothing.
    void Close();

private:
    friend class CHttpConnection;
    CHttpFile(DWORD_PTR context, std::unique_ptr<InternetRequest> request);

    DWORD_PTR context_;
    std::unique_ptr<InternetRequest> request_;
    UINT readBufferSize_ = 0;
};

// A connection made by CInternetSession::GetHttpConnection; the caller closes and deletes it.
class CHttpConnection {
public:
    enum { HTTP_VERB_POST = 0 };

    ~CHttpConnection() = default;
    CHttpConnection(const CHttpConnection&) = delete;
    CHttpConnection& operator=(const CHttpConnection&) = delete;

    // Opens a request for the object (the path and query of the address, '/' when empty) on
    // the connection's server. Only POST is supported, without referrer, accept types or
    // version (HTTP/1.1 is used); flags may hold INTERNET_FLAG_NO_AUTO_REDIRECT (otherwise
    // redirections to http:// addresses are followed up to the session's limit). Answers a new
    // CHttpFile (never null); throws CInternetException for anything not supported.
    CHttpFile* OpenRequest(int verb, LPCWSTR object, LPCWSTR referer = nullptr,
                           DWORD_PTR context = 1, LPCWSTR* acceptTypes = nullptr,
                           LPCWSTR version = nullptr, DWORD flags = INTERNET_FLAG_EXISTING_CONNECT);
    void Close() {}

private:
    friend class CInternetSession;
    CHttpConnection(std::string server, INTERNET_PORT port, std::string agent,
                    const HttpLimits& limits);

    std::string server_; // UTF-8
    INTERNET_PORT port_;
    std::string agent_;
    HttpLimits limits_;
};

// Copies up to toRead bytes of the answer of a sent request into buffer and sets *read to the
// count; TRUE with *read 0 at the end of a complete answer. FALSE, with the last error set to
// the transfer's error, when the transfer failed after the bytes handed out so far, when the
// request was not sent or was closed, and for a null handle, buffer or count pointer.
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD toRead, DWORD* read);

// Service types of AfxParseURL.
inline constexpr DWORD AFX_INET_SERVICE_UNK = 0x1000;
inline constexpr DWORD AFX_INET_SERVICE_HTTP = 3;

// Splits "http://server[:port][/object]" (scheme without regard to case) into its server, port
// (80 when none is given) and object ('/' when empty; a fragment is dropped). FALSE, with the
// service type AFX_INET_SERVICE_UNK and the outputs empty, for any other scheme, a user name in the
// address, an empty server or a port that is not a number from 1 to 65535.
BOOL AfxParseURL(LPCWSTR url, DWORD& serviceType, std::wstring& server, std::wstring& object,
                 INTERNET_PORT& port);

// Throws the CInternetException of the context with the error (0: the last error).
[[noreturn]] void AfxThrowInternetException(DWORD_PTR context, DWORD error = 0);
