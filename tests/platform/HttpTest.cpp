/*
 * Tests the HTTP client in platform/http.h against a real httplib server on the loopback address.
 * Each fixture test gets a fresh LocalServer and a fresh CInternetSession. The server's routes
 * serve one fixed 100000-byte pattern whole, chunked, stalled, cut short, redirected or behind
 * error statuses. FetchAll drives the client the way callers do: OpenURL, then Read in fixed
 * pieces until it answers zero, then Close. FetchError wraps FetchAll and turns a thrown
 * CInternetException into its error code. The last two tests check a refused connection and the
 * process-wide default limits without a server.
 */
#include "platform/http.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Each byte is computed from its own index, so bytes depend on their position and a shifted or
// reordered piece is unlikely to compare equal; for example index 1 gives 7, and index 251 gives
// (1757 + 1) & 0xFF = 222.
std::string Pattern(size_t size) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return body;
}

// Built once during static initialisation; every body route and every expected result refers to
// this same string, and its 100000 bytes are far past the 2000-byte cap used in the failure test.
const std::string kBody = Pattern(100000);

// An HTTP server on 127.0.0.1 at a free port, running on its own thread for one test.
class LocalServer {
public:
    // Routes are registered before the listen thread starts. bind_to_any_port lets the system pick
    // a free port, so separate runs do not collide, and the first test asserts the port is
    // positive.
    LocalServer() {
        AddRoutes();
        port_ = server_.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until stop, so it runs on its own thread; the lambda captures
        // this, so the object must outlive the thread, which the join in the destructor ensures.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before the server runs would be lost and leave the thread in accept.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls every millisecond, but gives up after ten seconds instead of looping forever.
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Order matters here. released_ is set and the waiting handlers are woken first, so /slow and
    // /slowbody return promptly instead of holding their worker for up to ten seconds. Only then
    // does stop end the listen loop and join wait for its thread.
    ~LocalServer() {
        {
            // released_ is written under the same mutex the wait predicate reads it under, so the
            // wake-up cannot slip in between the check and the wait.
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        released_changed_.notify_all();
        server_.stop();
        thread_.join();
    }

    int Port() const { return port_; }

    std::wstring Url(const std::string& path) const {
        const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
        return std::wstring(url.begin(), url.end());
    }

private:
    // Holds a handler until the test ends.
    void WaitForRelease() {
        std::unique_lock lock(mutex_);
        // The predicate form ignores spurious wake-ups, and the ten-second bound frees the handler
        // even if the release never comes.
        released_changed_.wait_for(lock, 10s, [this] { return released_; });
    }

    void AddRoutes() {
        server_.Get("/body", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kBody, "application/octet-stream");
        });
        server_.Get("/port", [](const httplib::Request& req, httplib::Response& res) {
            // Echoes the client's source port, which stays the same only while the client reuses
            // one connection.
            res.set_content(std::to_string(req.remote_port), "text/plain");
        });
        server_.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "application/octet-stream");
        });
        server_.Get("/space name", [](const httplib::Request& req, httplib::Response& res) {
            // Echoes the decoded value of the key parameter, so the test can see whether the
            // client escaped the path and query so that they arrive intact.
            res.set_content(req.get_param_value("key"), "text/plain");
        });
        // Sends nothing until released, so a short total time-out runs out before any headers
        // arrive.
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            WaitForRelease();
            res.set_content(kBody, "application/octet-stream");
        });
        server_.Get("/slowbody", [this](const httplib::Request&, httplib::Response& res) {
            // Declares 1000 bytes and writes 10 on the first call. The next call, at offset 10,
            // waits for the release and then returns false, ending the response, so the body
            // stalls partway through.
            res.set_content_provider(1000, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) {
                                             WaitForRelease();
                                             return false;
                                         }
                                         sink.write(kBody.data(), 10);
                                         return true;
                                     });
        });
        server_.Get("/short", [](const httplib::Request&, httplib::Response& res) {
            // Declares 1000 bytes, sends 100 and closes the connection.
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         // Returning false on the second call, at offset 100, ends
                                         // the response with 900 declared bytes unsent.
                                         if (offset > 0) {
                                             return false;
                                         }
                                         sink.write(kBody.data(), 100);
                                         return true;
                                     });
        });
        server_.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            // Chunked, with no Content-Length. Calls at offsets 0, 1000 and 2000 each send the
            // next 1000 bytes of kBody, and the call at 3000 ends the stream, so the body is the
            // first 3000 bytes.
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= 3000) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 sink.write(kBody.data() + offset, 1000);
                                                 return true;
                                             });
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such tile", "text/plain");
        });
        server_.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("server error", "text/plain");
        });
        server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/body");
        });
        // /redirect takes one hop to /body, and /redirect2 takes two hops through /redirect, so a
        // limit of one redirect tells them apart.
        server_.Get("/redirect2", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/redirect", 301);
        });
        // Redirects to itself forever, so only the client's redirect limit can end the fetch.
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/loop");
        });
        server_.Get("/tofile", [](const httplib::Request&, httplib::Response& res) {
            // Leads out of HTTP; the tests expect the client to refuse the file scheme rather than
            // follow it.
            res.set_redirect("file:///etc/hostname");
        });
        // A 304 with no body, which the tests expect to be treated as a failed status, not as an
        // empty success.
        server_.Get("/notmodified",
                    [](const httplib::Request&, httplib::Response& res) { res.status = 304; });
    }

    httplib::Server server_;
    // Stays -1 until bind_to_any_port returns.
    int port_ = -1;
    std::thread thread_;
    // mutex_ guards released_, and released_changed_ wakes the handlers blocked in WaitForRelease
    // once the destructor sets it.
    std::mutex mutex_;
    std::condition_variable released_changed_;
    bool released_ = false;
};

// Opens the address and reads the whole body in pieces of the given size.
std::string FetchAll(CInternetSession& session, const std::wstring& url, UINT piece = 8192) {
    // The unique_ptr owns the returned file and deletes it even when Read throws. A null answer is
    // recorded as a failure and an empty body is returned.
    std::unique_ptr<CStdioFile> file(session.OpenURL(url.c_str()));
    if (!file) {
        ADD_FAILURE() << "no file object";
        return {};
    }
    std::string body;
    std::string buffer(piece, '\0');
    for (;;) {
        // A Read may answer fewer than piece bytes; every positive count is appended, and only
        // zero ends the loop.
        const UINT read = file->Read(buffer.data(), piece);
        EXPECT_LE(read, piece);
        if (read == 0) {
            break;
        }
        body.append(buffer.data(), read);
    }
    file->Close();
    return body;
}

// The error of the exception that fetching the address throws, or none.
std::optional<DWORD> FetchError(CInternetSession& session, const std::wstring& url) {
    // Exceptions of any other type pass through and fail the test. A nullopt means the fetch
    // succeeded, which then shows up as a mismatch against the expected error code.
    try {
        FetchAll(session, url);
    } catch (const CInternetException& e) {
        // Every exception these fetches throw is expected to carry a context value of 1.
        EXPECT_EQ(e.m_dwContext, 1u);
        return e.m_dwError;
    }
    return std::nullopt;
}

// Members are built in declaration order, server first, and destroyed in reverse, so the session
// is gone before the server stops.
class Http : public ::testing::Test {
protected:
    // A server write to a connection the client has dropped must not end the test process.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    LocalServer server_;
    CInternetSession session_;
};

// Covers a Content-Length body in the default and in 1000-byte pieces, a chunked body in 333-byte
// pieces that do not divide 3000 evenly, and an empty body.
TEST_F(Http, BodyIsReadWholeInPieces) {
    ASSERT_GT(server_.Port(), 0);
    EXPECT_EQ(FetchAll(session_, server_.Url("/body")), kBody);
    EXPECT_EQ(FetchAll(session_, server_.Url("/body"), 1000), kBody);
    EXPECT_EQ(FetchAll(session_, server_.Url("/chunked"), 333), kBody.substr(0, 3000));
    EXPECT_EQ(FetchAll(session_, server_.Url("/empty")), "");
}

// The same reported client port on three fetches shows that the session reused one connection,
// while a second session opens its own.
TEST_F(Http, SessionKeepsItsConnectionBetweenTransfers) {
    const std::string first = FetchAll(session_, server_.Url("/port"));
    EXPECT_EQ(FetchAll(session_, server_.Url("/port")), first);
    EXPECT_EQ(FetchAll(session_, server_.Url("/port")), first);
    CInternetSession other;
    EXPECT_NE(FetchAll(other, server_.Url("/port")), first); // a session of its own
}

// Reading past the end keeps answering zero and a second Close is tolerated; only a Read after
// Close throws.
TEST_F(Http, ReadAfterTheEndAnswersZeroAndAfterCloseThrows) {
    std::unique_ptr<CStdioFile> file(session_.OpenURL(server_.Url("/empty").c_str()));
    char byte = 0;
    EXPECT_EQ(file->Read(&byte, 1), 0u);
    EXPECT_EQ(file->Read(&byte, 1), 0u);
    file->Close();
    file->Close();
    EXPECT_THROW(file->Read(&byte, 1), CInternetException);
}

// The default limit allows two hops but stops /loop. With maxRedirects set to 1, one hop passes
// and two fail.
TEST_F(Http, RedirectsAreFollowedUpToTheLimit) {
    EXPECT_EQ(FetchAll(session_, server_.Url("/redirect")), kBody);
    EXPECT_EQ(FetchAll(session_, server_.Url("/redirect2")), kBody);
    EXPECT_EQ(FetchError(session_, server_.Url("/loop")), ERROR_HTTP_REDIRECT_FAILED);

    // Starts from the session's current limits, so only the changed field differs when they are
    // set back.
    HttpLimits limits = session_.GetLimits();
    limits.maxRedirects = 1;
    ASSERT_TRUE(session_.SetLimits(limits));
    EXPECT_EQ(FetchAll(session_, server_.Url("/redirect")), kBody);
    EXPECT_EQ(FetchError(session_, server_.Url("/redirect2")), ERROR_HTTP_REDIRECT_FAILED);
}

TEST_F(Http, FailedTransfersThrowInsteadOfAnsweringAShortBody) {
    // The stalling routes hold their answer until the test ends, so a short time-out is sure to
    // run out there; every other case gets a time-out no loaded machine reaches.
    constexpr DWORD stalls = 300;
    constexpr DWORD ample = 120000;
    const struct {
        const char* path;
        DWORD timeoutMs;
        DWORD error;
    } cases[] = {
        {"/slow", stalls, ERROR_INTERNET_TIMEOUT},              // no answer in time
        {"/slowbody", stalls, ERROR_INTERNET_TIMEOUT},          // body stalls after 10 bytes
        {"/short", ample, ERROR_INTERNET_CONNECTION_ABORTED},   // 100 of 1000 bytes
        {"/missing", ample, ERROR_HTTP_STATUS_NOT_SUCCESS},     // 404
        {"/broken", ample, ERROR_HTTP_STATUS_NOT_SUCCESS},      // 500
        {"/notmodified", ample, ERROR_HTTP_STATUS_NOT_SUCCESS}, // 304, no body
        {"/body", ample, ERROR_HTTP_BODY_TOO_LARGE},            // Content-Length past the cap
        {"/chunked", ample, ERROR_HTTP_BODY_TOO_LARGE},         // no length, 3000 bytes
        {"/tofile", ample, ERROR_INTERNET_UNRECOGNIZED_SCHEME}, // redirect to file://
    };
    // Each case sets its own time-out and a 2000-byte cap on the same session, so no case inherits
    // another's limits. /body fails on its declared 100000 bytes and /chunked on 3000 received
    // bytes, both past the cap.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        HttpLimits limits = session_.GetLimits();
        limits.totalTimeoutMs = c.timeoutMs;
        limits.maxBodyBytes = 2000;
        ASSERT_TRUE(session_.SetLimits(limits));
        EXPECT_EQ(FetchError(session_, server_.Url(c.path)), c.error);
    }
}

// Non-HTTP schemes, a bare path and an empty string are expected to fail as unrecognised schemes.
// A null pointer is expected to throw, and a lone high surrogate, which has no UTF-8 form, to fail
// as an invalid URL.
TEST_F(Http, OnlyHttpAddressesAreOpened) {
    const wchar_t* refused[] = {L"file:///etc/hostname", L"ftp://127.0.0.1/x",
                                L"https://127.0.0.1/", L"/etc/hostname", L""};
    for (const wchar_t* url : refused) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(url)));
        EXPECT_EQ(FetchError(session_, url), ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    }
    EXPECT_THROW(session_.OpenURL(nullptr), CInternetException);
    const std::wstring surrogate = server_.Url("/body") + L"\xD800";
    EXPECT_EQ(FetchError(session_, surrogate), ERROR_INTERNET_INVALID_URL);
    // The scheme is compared without case.
    std::wstring upper = server_.Url("/body");
    // Replaces the first four characters, "http", and leaves the rest of the address unchanged.
    upper.replace(0, 4, L"HTTP");
    EXPECT_EQ(FetchAll(session_, upper), kBody);
}

TEST_F(Http, UnsafeCharactersAreEscapedInTheRequest) {
    // The path holds a space; the query value holds '@', a backslash, a trailing space and U+00E9.
    // The handler echoes the decoded value, so the expected bytes end in the UTF-8 form of é, C3
    // A9.
    const std::wstring url = server_.Url("/space name?key=@2004\\17 ") + L"\u00e9";
    EXPECT_EQ(FetchAll(session_, url), "@2004\\17 \xC3\xA9");
}

TEST(HttpConnection, RefusedConnectionThrows) {
    // A bound socket that does not listen refuses connections, and its port stays ours.
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address leaves port 0, so bind picks a free port, and getsockname reads it back.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    CInternetSession session;
    EXPECT_EQ(FetchError(session, std::wstring(url.begin(), url.end())),
              ERROR_INTERNET_CANNOT_CONNECT);
    // The socket stays bound until after the fetch, so no other process can take the port and
    // listen on it in the meantime.
    close(sock);
}

// Changes the process-wide defaults and restores them at the end. The session made after
// maxBodyBytes becomes 5 shows that new sessions copy the defaults. A zero total time-out is
// expected to be refused by both setters, leaving the earlier values in place.
TEST(HttpLimits, SessionsStartWithTheDefaultLimits) {
    const HttpLimits saved = CInternetSession::GetDefaultLimits();
    EXPECT_EQ(saved.connectTimeoutMs, 10000u);
    EXPECT_EQ(saved.totalTimeoutMs, 60000u);
    EXPECT_EQ(saved.maxBodyBytes, 64ull * 1024 * 1024);

    HttpLimits changed = saved;
    changed.maxBodyBytes = 5;
    ASSERT_TRUE(CInternetSession::SetDefaultLimits(changed));
    EXPECT_EQ(CInternetSession().GetLimits().maxBodyBytes, 5u);

    changed.totalTimeoutMs = 0;
    EXPECT_FALSE(CInternetSession::SetDefaultLimits(changed));
    EXPECT_EQ(CInternetSession::GetDefaultLimits().totalTimeoutMs, saved.totalTimeoutMs);
    CInternetSession session;
    EXPECT_FALSE(session.SetLimits(changed));
    EXPECT_EQ(session.GetLimits().maxBodyBytes, 5u);

    ASSERT_TRUE(CInternetSession::SetDefaultLimits(saved));
}

} // namespace
