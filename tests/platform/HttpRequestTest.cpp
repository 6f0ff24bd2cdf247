/*
 * Tests the HTTP client that follows the Windows internet classes, against servers on 127.0.0.1.
 * RawServer records the exact bytes of one request so the request line, headers and body can be
 * compared byte for byte. LoopbackHttpServer with AddAnswerRoutes serves redirects, error pages,
 * cut and oversized bodies and slow replies. A request is built by GetHttpConnection, then
 * OpenRequest, then SendRequest, and its answer is read in pieces by ReadAll. Further tests cover
 * refused connections, refused argument forms, URL parsing and the exception helper.
 */
#include "platform/http.h"

#include "tests/support/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A listening socket on 127.0.0.1 that takes one connection on its own thread, records the
// bytes of one request (headers and a body as long as its Content-Length) and answers with a
// fixed text.
class RawServer {
public:
    // Port 0 in the zeroed address lets the system pick a free port, read back with getsockname.
    // If any socket call fails, port_ stays 0 and no thread starts, which tests detect through
    // Port().
    explicit RawServer(std::string answer) : answer_(std::move(answer)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (listener_ < 0 ||
            bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 1) != 0) {
            return;
        }
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The thread starts only after port_ is set.
        thread_ = std::thread([this] { Serve(); });
    }

    // Joining before closing the listener keeps Serve from using a closed descriptor. A client
    // that never connects costs at most the 5 s wait in Serve.
    ~RawServer() {
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            close(listener_);
    }

    int Port() const { return port_; }

    // The bytes received; call after the client is done.
    std::string Request() {
        // Joining first ensures the server thread has finished writing request_.
        if (thread_.joinable())
            thread_.join();
        return request_;
    }

private:
    // Waits at most 5000 ms; a time-out or an error gives false, so a silent client cannot hang
    // the test.
    static bool WaitReadable(int fd) {
        pollfd entry{fd, POLLIN, 0};
        return poll(&entry, 1, 5000) == 1;
    }

    // A request is complete once the blank line after the headers has arrived and, if a
    // Content-Length header comes before it, that many body bytes follow. For example, with the
    // blank line at index 100 and a length of 9, the request is complete at 100 + 4 + 9 = 113
    // bytes.
    bool RequestComplete() const {
        const size_t end = request_.find("\r\n\r\n");
        if (end == std::string::npos)
            return false;
        const size_t field = request_.find("Content-Length: ");
        // A Content-Length that appears only in the body is ignored, and without the header the
        // body counts as empty.
        const size_t length = field < end ? std::stoul(request_.substr(field + 16)) : 0;
        return request_.size() >= end + 4 + length;
    }

    void Serve() {
        if (!WaitReadable(listener_))
            return;
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0)
            return;
        char buffer[4096];
        // Reads until the request is complete, the peer closes, or 5 s pass with nothing to read.
        // The answer is sent whatever arrived.
        while (!RequestComplete() && WaitReadable(connection)) {
            const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request_.append(buffer, static_cast<size_t>(got));
        }
        // MSG_NOSIGNAL stops a client that already closed from raising SIGPIPE here.
        send(connection, answer_.data(), answer_.size(), MSG_NOSIGNAL);
        close(connection);
    }

    std::string answer_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string request_;
};

// Content-Length tells the client that the body ends after five bytes.
const std::string kHello = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";

// The whole answer read with InternetReadFile in pieces, and whether every read succeeded.
struct ReadResult {
    // complete stays true unless a read fails; error then holds GetLastError from that read.
    std::string body;
    bool complete = true;
    DWORD error = 0;
};

// Reads piece bytes at a time, 7 by default so that bodies span several reads. A 0-byte read ends
// the answer, and a failed read keeps what arrived before it.
ReadResult ReadAll(CHttpFile& file, DWORD piece = 7) {
    ReadResult result;
    std::string buffer(piece, '\0');
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(file, buffer.data(), piece, &read)) {
            result.complete = false;
            result.error = GetLastError();
            return result;
        }
        if (read == 0)
            return result;
        result.body.append(buffer.data(), read);
    }
}

// Posts the body to the object on 127.0.0.1 at the port.
std::unique_ptr<CHttpFile> Post(CInternetSession& session, int port, const wchar_t* object,
                                std::string body, DWORD flags = INTERNET_FLAG_NO_AUTO_REDIRECT) {
    std::unique_ptr<CHttpConnection> connection(
        session.GetHttpConnection(L"127.0.0.1", static_cast<INTERNET_PORT>(port)));
    // The 1 is the context. The default flags make a redirect's own answer the one read; passing 0
    // follows the redirect.
    std::unique_ptr<CHttpFile> file(connection->OpenRequest(CHttpConnection::HTTP_VERB_POST, object,
                                                            nullptr, 1, nullptr, nullptr, flags));
    EXPECT_TRUE(file->SendRequest(nullptr, 0, body.data(), static_cast<DWORD>(body.size())));
    return file;
}

// The agent name is the one the raw request test expects in User-Agent.
CInternetSession AgentSession() {
    return CInternetSession(L"ZKW Search", 1, PRE_CONFIG_INTERNET_ACCESS, nullptr, nullptr, 0);
}

TEST(HttpRequest, PostSendsOnlyHostAgentLengthAndTheBody) {
    RawServer server(kHello);
    ASSERT_GT(server.Port(), 0);
    CInternetSession session = AgentSession();
    // The body, including a byte above 0x7F and a space, is 9 bytes and is sent unchanged.
    auto file = Post(session, server.Port(), L"/dir/SearchImages.aspx", "a=1&b=\xE9 x");
    EXPECT_EQ(ReadAll(*file).body, "hello");
    // Only these three headers are sent, in this order, with the port in Host.
    const std::string expected = "POST /dir/SearchImages.aspx HTTP/1.1\r\n"
                                 "Host: 127.0.0.1:" +
                                 std::to_string(server.Port()) +
                                 "\r\n"
                                 "User-Agent: ZKW Search\r\n"
                                 "Content-Length: 9\r\n"
                                 "\r\n"
                                 "a=1&b=\xE9 x";
    EXPECT_EQ(server.Request(), expected);
}

TEST(HttpRequest, EmptyBodyIsSentWithLengthZeroAndUnsafeObjectBytesAreEscaped) {
    RawServer server(kHello);
    CInternetSession session = AgentSession();
    // The space, CR LF and the non-ASCII character in the object are each percent-escaped, the
    // last as its UTF-8 bytes, so the object cannot break the request line.
    auto file = Post(session, server.Port(), L"/a b\r\nX: 1/\u00e9", "");
    EXPECT_EQ(ReadAll(*file).body, "hello");
    const std::string request = server.Request();
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST /a%20b%0D%0AX:%201/%C3%A9 HTTP/1.1");
    // An empty body is still sent with Content-Length: 0.
    EXPECT_NE(request.find("\r\nContent-Length: 0\r\n\r\n"), std::string::npos);
}

// The answers the reads are tested against.
void AddAnswerRoutes(httplib::Server& server) {
    server.Post("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/target");
        res.set_content("moved here", "text/plain");
    });
    // A 302 after a POST is followed with a GET.
    server.Get("/target", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("target", "text/plain");
    });
    server.Post("/target", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("posted", "text/plain");
    });
    server.Post("/error", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("<html>failed</html>", "text/html");
    });
    server.Post("/cut", [](const httplib::Request&, httplib::Response& res) {
        // Declares 1000 bytes, sends 10 and closes the connection.
        res.set_content_provider(1000, "text/plain",
                                 [](size_t offset, size_t, httplib::DataSink& sink) {
                                     // Only the first call writes. Returning false on the next
                                     // call stops the provider, leaving the answer 990 bytes short
                                     // of its declared length.
                                     if (offset > 0)
                                         return false;
                                     sink.write("0123456789", 10);
                                     return true;
                                 });
    });
    server.Post("/big", [](const httplib::Request&, httplib::Response& res) {
        // 5000 bytes is more than the 2000-byte limit a test sets.
        res.set_content(std::string(5000, 'x'), "text/plain");
    });
    server.Post("/slow", [](const httplib::Request&, httplib::Response& res) {
        // The 3 s wait is longer than the 1 s total time-out a test sets.
        std::this_thread::sleep_for(3000ms);
        res.set_content("late", "text/plain");
    });
}

class HttpAnswer : public ::testing::Test {
protected:
    // SIGPIPE is ignored for the whole suite, so a write to a closed socket fails instead of
    // ending the process.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    LoopbackHttpServer server_{AddAnswerRoutes};
    CInternetSession session_ = AgentSession();
};

TEST_F(HttpAnswer, RedirectionIsReadAsTheAnswerUnlessFollowingIsAsked) {
    // With the default flags the 302 answer's own body is read; with flags 0 the client follows to
    // a GET of /target.
    auto notFollowed = Post(session_, server_.Port(), L"/moved", "q");
    EXPECT_EQ(ReadAll(*notFollowed).body, "moved here");
    auto followed = Post(session_, server_.Port(), L"/moved", "q", 0);
    EXPECT_EQ(ReadAll(*followed).body, "target");
}

TEST_F(HttpAnswer, ErrorPageIsReadLikeAnyBody) {
    auto file = Post(session_, server_.Port(), L"/error", "q");
    // One read of 4096 bytes is enough, and a 500 status still reads as success.
    const ReadResult result = ReadAll(*file, 4096);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.body, "<html>failed</html>");
}

TEST_F(HttpAnswer, FailedAnswerHandsOutWhatArrivedThenFailsTheRead) {
    // The body limit takes effect for the requests this session sends afterwards.
    HttpLimits limits = session_.GetLimits();
    limits.maxBodyBytes = 2000;
    ASSERT_TRUE(session_.SetLimits(limits));

    auto cut = Post(session_, server_.Port(), L"/cut", "q");
    const ReadResult cutResult = ReadAll(*cut);
    EXPECT_EQ(cutResult.body, "0123456789");
    EXPECT_FALSE(cutResult.complete);
    // The 10 bytes that arrived are handed out before the read fails for the missing rest.
    EXPECT_EQ(cutResult.error, ERROR_INTERNET_CONNECTION_ABORTED);

    auto big = Post(session_, server_.Port(), L"/big", "q");
    const ReadResult bigResult = ReadAll(*big);
    EXPECT_FALSE(bigResult.complete);
    EXPECT_EQ(bigResult.error, ERROR_HTTP_BODY_TOO_LARGE);

    // An answer later than the total time-out (the server waits 3 s) is never taken.
    limits.totalTimeoutMs = 1000;
    ASSERT_TRUE(session_.SetLimits(limits));
    std::unique_ptr<CHttpConnection> connection(
        session_.GetHttpConnection(L"127.0.0.1", static_cast<INTERNET_PORT>(server_.Port())));
    std::unique_ptr<CHttpFile> slow(
        connection->OpenRequest(CHttpConnection::HTTP_VERB_POST, L"/slow"));
    try {
        // SendRequest throws on the time-out rather than returning false.
        slow->SendRequest();
        ADD_FAILURE() << "a late answer was taken";
    } catch (const CInternetException& e) {
        EXPECT_EQ(e.m_dwError, ERROR_INTERNET_TIMEOUT);
    }
}

TEST_F(HttpAnswer, HandleRefusesReadsBeforeSendingAndAfterClose) {
    std::unique_ptr<CHttpConnection> connection(
        session_.GetHttpConnection(L"127.0.0.1", static_cast<INTERNET_PORT>(server_.Port())));
    std::unique_ptr<CHttpFile> file(
        connection->OpenRequest(CHttpConnection::HTTP_VERB_POST, L"/target"));
    char byte = 0;
    // read starts at 5 so the check shows the refused read clears it to 0.
    DWORD read = 5;
    EXPECT_FALSE(InternetReadFile(*file, &byte, 1, &read));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(file->SendRequest());
    // A second SendRequest on the same file throws.
    EXPECT_THROW(file->SendRequest(), CInternetException);
    file->Close();
    // Close may be called twice, and reads after it fail.
    file->Close();
    EXPECT_FALSE(InternetReadFile(*file, &byte, 1, &read));
    // A null handle fails with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(InternetReadFile(nullptr, &byte, 1, &read));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(HttpRequest, UnreachableServerThrowsWhenSending) {
    RefusingLoopbackPort port;
    ASSERT_GT(port.Port(), 0);
    CInternetSession session = AgentSession();
    std::unique_ptr<CHttpConnection> connection(
        session.GetHttpConnection(L"127.0.0.1", static_cast<INTERNET_PORT>(port.Port())));
    std::unique_ptr<CHttpFile> file(
        connection->OpenRequest(CHttpConnection::HTTP_VERB_POST, L"/", nullptr, 7));
    try {
        file->SendRequest();
        ADD_FAILURE() << "no exception";
    } catch (const CInternetException& e) {
        EXPECT_EQ(e.m_dwError, ERROR_INTERNET_CANNOT_CONNECT);
        EXPECT_EQ(e.m_dwContext, 7u);
    }
}

TEST(HttpRequest, UnsupportedFormsAreRefused) {
    // The constructor refuses another access type, a proxy name and an agent holding CR LF.
    EXPECT_THROW(CInternetSession(L"a", 1, 1, nullptr, nullptr, 0), CInternetException);
    EXPECT_THROW(CInternetSession(L"a", 1, 0, L"proxy", nullptr, 0), CInternetException);
    EXPECT_THROW(CInternetSession(L"a\r\nX: 1", 1, 0, nullptr, nullptr, 0), CInternetException);
    CInternetSession session = AgentSession();
    // Empty names, paths, user parts, ports and an unclosed bracket are all refused; the bracketed
    // IPv6 form below is accepted.
    for (const wchar_t* server : {L"", L"host/path", L"user@host", L"host:80", L"[::1"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(server)));
        EXPECT_THROW(session.GetHttpConnection(server, 80), CInternetException);
    }
    EXPECT_THROW(session.GetHttpConnection(nullptr, 80), CInternetException);
    // A user name is refused.
    EXPECT_THROW(session.GetHttpConnection(L"host", 80, L"user", nullptr), CInternetException);
    std::unique_ptr<CHttpConnection> connection(session.GetHttpConnection(L"[::1]"));
    // Verb 1 and a referer are refused.
    EXPECT_THROW(connection->OpenRequest(1, L"/"), CInternetException);
    EXPECT_THROW(connection->OpenRequest(CHttpConnection::HTTP_VERB_POST, L"/", L"referer"),
                 CInternetException);
    std::unique_ptr<CHttpFile> file(connection->OpenRequest(CHttpConnection::HTTP_VERB_POST, L"/"));
    // Extra headers are refused, while the read buffer size can be set and read back.
    EXPECT_THROW(file->SendRequest(L"X: 1", 4), CInternetException);
    EXPECT_TRUE(file->SetReadBufferSize(8192));
    EXPECT_EQ(file->GetReadBufferSize(), 8192u);
}

TEST(HttpRequest, AfxParseUrlSplitsHttpAddresses) {
    const struct {
        const wchar_t* url;
        bool parsed;
        const wchar_t* server;
        const wchar_t* object;
        INTERNET_PORT port;
    } cases[] = {
        {L"http://host.example/a/SearchImages.aspx", true, L"host.example", L"/a/SearchImages.aspx",
         80},
        {L"HTTP://127.0.0.1:8080/x?y=1#frag", true, L"127.0.0.1", L"/x?y=1", 8080},
        {L"http://host", true, L"host", L"/", 80},
        {L"http://host?q", true, L"host", L"/?q", 80},
        {L"http://[::1]:81/p", true, L"[::1]", L"/p", 81},
        {L"https://host/p", false, L"", L"", 80},
        {L"ftp://host/p", false, L"", L"", 80},
        {L"http:///p", false, L"", L"", 80},
        {L"http://user@host/p", false, L"", L"", 80},
        {L"http://host:0/p", false, L"", L"", 80},
        {L"http://host:65536/p", false, L"", L"", 80},
        {L"http://host:8a/p", false, L"", L"", 80},
        {L"host/p", false, L"", L"", 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.url)));
        DWORD service = 0;
        std::wstring server = L"old", object = L"old";
        INTERNET_PORT port = 1;
        // server, object and port start at "old", "old" and 1, so each check shows they are
        // overwritten, on failure too: server and object emptied and port set to 80. A fragment is
        // dropped, a query kept, and a missing path becomes "/".
        EXPECT_EQ(AfxParseURL(c.url, service, server, object, port) != FALSE, c.parsed);
        EXPECT_EQ(service, c.parsed ? AFX_INET_SERVICE_HTTP : AFX_INET_SERVICE_UNK);
        EXPECT_EQ(server, c.server);
        EXPECT_EQ(object, c.object);
        EXPECT_EQ(port, c.port);
    }
}

TEST(HttpRequest, AfxThrowInternetExceptionCarriesContextAndError) {
    try {
        // Context and error are stored as passed.
        AfxThrowInternetException(3, ERROR_INTERNET_TIMEOUT);
    } catch (const CInternetException& e) {
        EXPECT_EQ(e.m_dwContext, 3u);
        EXPECT_EQ(e.m_dwError, ERROR_INTERNET_TIMEOUT);
    }
    // With no error given, the exception takes the thread's last error.
    SetLastError(ERROR_INTERNET_CONNECTION_RESET);
    try {
        AfxThrowInternetException(1);
    } catch (const CInternetException& e) {
        EXPECT_EQ(e.m_dwError, ERROR_INTERNET_CONNECTION_RESET);
    }
}

} // namespace
