#include "platform/http.h"

#include "tests/support/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

// Short enough to keep the tests quick, long enough that a trickle of a piece per 100 ms is
// never mistaken for silence on a loaded machine.
constexpr DWORD IdleMs = 1000;
constexpr auto TrickleInterval = 100ms;

std::string Pattern(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>((i * 13 + 5) & 0xFF);
    return body;
}

// 15 pieces: the whole answer takes about one and a half idle time-outs.
const std::string Trickled = Pattern(1500);

void AddTrickle(httplib::Server& routes) {
    routes.Get("/trickle", [](const httplib::Request&, httplib::Response& response) {
        TrickleContent(response, Trickled, 100, TrickleInterval);
    });
    routes.Post("/trickle", [](const httplib::Request&, httplib::Response& response) {
        TrickleContent(response, Trickled, 100, TrickleInterval);
    });
}

HttpLimits ShortIdle() {
    HttpLimits limits;
    limits.idleTimeoutMs = IdleMs;
    return limits;
}

// The answer of a GET through OpenURL and Read.
std::string Get(CInternetSession& session, const std::wstring& url) {
    std::unique_ptr<CStdioFile> file(session.OpenURL(url.c_str()));
    std::string body;
    char buffer[512];
    while (const UINT read = file->Read(buffer, sizeof buffer))
        body.append(buffer, read);
    return body;
}

// The answer of a POST through SendRequest and InternetReadFile; the read's error is thrown.
std::string Post(CInternetSession& session, int port) {
    std::unique_ptr<CHttpConnection> connection(
        session.GetHttpConnection(L"127.0.0.1", static_cast<INTERNET_PORT>(port)));
    std::unique_ptr<CHttpFile> file(
        connection->OpenRequest(CHttpConnection::HTTP_VERB_POST, L"/trickle"));
    char query[] = "Command=LocationSearch";
    file->SendRequest(nullptr, 0, query, sizeof query - 1);
    std::string body;
    char buffer[512];
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(*file, buffer, sizeof buffer, &read))
            AfxThrowInternetException(1);
        if (read == 0)
            return body;
        body.append(buffer, read);
    }
}

// The error and message of what the transfer threw, or none.
struct Thrown {
    DWORD error = 0;
    std::string message;
};

template <typename Transfer> std::optional<Thrown> ErrorOf(Transfer transfer) {
    try {
        transfer();
    } catch (const CInternetException& e) {
        return Thrown{e.m_dwError, e.what()};
    }
    return std::nullopt;
}

class HttpIdle : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    LoopbackHttpServer trickling{AddTrickle};
    SilentLoopbackPort silent;
};

} // namespace

TEST_F(HttpIdle, ASilentServerFailsAfterTheIdleTimeOutAndATricklingOneSucceeds) {
    ASSERT_GT(silent.Port(), 0);
    const struct {
        const char* name;
        bool post;
    } cases[] = {{"GET", false}, {"POST", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CInternetSession session(L"ZKW Search", 1, PRE_CONFIG_INTERNET_ACCESS, nullptr, nullptr, 0);
        ASSERT_TRUE(session.SetLimits(ShortIdle()));
        const auto fetch = [&](int port) {
            return c.post
                       ? Post(session, port)
                       : Get(session, L"http://127.0.0.1:" + std::to_wstring(port) + L"/trickle");
        };
        // The total time-out (60 s) is far away: only the idle time-out can end this.
        const std::optional<Thrown> thrown = ErrorOf([&] { fetch(silent.Port()); });
        ASSERT_TRUE(thrown.has_value());
        EXPECT_EQ(thrown->error, ERROR_HTTP_IDLE_TIMEOUT);
        EXPECT_NE(thrown->message.find("nothing received for 1000 ms"), std::string::npos)
            << thrown->message;
        EXPECT_EQ(fetch(trickling.Port()), Trickled);
    }
}

TEST(HttpIdleLimits, TheIdleTimeOutIs15SecondsAndMustBeAboveZero) {
    const HttpLimits defaults = CInternetSession::GetDefaultLimits();
    EXPECT_EQ(defaults.idleTimeoutMs, 15000u);
    CInternetSession session;
    EXPECT_EQ(session.GetLimits().idleTimeoutMs, 15000u);
    HttpLimits none = defaults;
    none.idleTimeoutMs = 0;
    EXPECT_FALSE(session.SetLimits(none));
    EXPECT_FALSE(CInternetSession::SetDefaultLimits(none));
    EXPECT_EQ(InternetErrorText(ERROR_HTTP_IDLE_TIMEOUT),
              std::wstring(L"The server sent nothing for longer than the time allowed."));
}
