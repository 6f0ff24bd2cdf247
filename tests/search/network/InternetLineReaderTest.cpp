/*
 * Tests InternetLineReader against a loopback HTTP server: each test POSTs a request and reads the
 * answer line by line into a wide-character buffer. Lines keep their LF and lose every CR. A line
 * longer than the buffer is split at one less than the buffer size, and each byte becomes one
 * character of the code page. A transfer that breaks off throws, carrying the request's context.
 */
#include "search/network/InternetLineReader.h"

#include "tests/support/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace {

// Answers every POST to /answer with the body the test set.
class AnswerServer {
public:
    // The route handlers capture this, and body_ is declared before server_, so it is set before
    // the server can answer.
    explicit AnswerServer(std::string body)
        : body_(std::move(body)), server_([this](httplib::Server& server) {
              server.Post("/answer", [this](const httplib::Request&, httplib::Response& res) {
                  res.set_content(body_, "text/plain");
              });
              server.Post("/cut", [](const httplib::Request&, httplib::Response& res) {
                  // Declares 100 bytes, sends one line and closes the connection.
                  res.set_content_provider(100, "text/plain",
                                           [](size_t offset, size_t, httplib::DataSink& sink) {
                                               if (offset > 0)
                                                   return false;
                                               sink.write("line\n", 5);
                                               return true;
                                           });
              });
          }) {}

    // A sent request for the path; the connection lives as long as the server object.
    std::unique_ptr<CHttpFile> Send(const wchar_t* path, DWORD_PTR context = 1) {
        connection_.reset(
            session_.GetHttpConnection(L"127.0.0.1", static_cast<INTERNET_PORT>(server_.Port())));
        std::unique_ptr<CHttpFile> file(
            connection_->OpenRequest(CHttpConnection::HTTP_VERB_POST, path, nullptr, context,
                                     nullptr, nullptr, INTERNET_FLAG_NO_AUTO_REDIRECT));
        file->SendRequest();
        return file;
    }

private:
    const std::string body_;
    LoopbackHttpServer server_;
    CInternetSession session_;
    std::unique_ptr<CHttpConnection> connection_;
};

// Every line the reader delivers with a buffer of n characters.
std::vector<std::wstring> ReadLines(const std::string& body, std::size_t n = 4096) {
    AnswerServer server(body);
    auto file = server.Send(L"/answer");
    InternetLineReader reader(*file);
    std::vector<std::wstring> lines;
    // The buffer is filled with '#', so a missing terminator would show up in the delivered
    // strings.
    std::vector<wchar_t> buffer(n, L'#');
    while (reader.ReadInternetLine(buffer.data(), n))
        lines.emplace_back(buffer.data());
    // At the end of the answer the reader empties the buffer and keeps answering false.
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_FALSE(reader.ReadInternetLine(buffer.data(), n));
    // Reading leaves the file's read buffer at the reader's own ReadBufferSize.
    EXPECT_EQ(file->GetReadBufferSize(), InternetLineReader::ReadBufferSize);
    return lines;
}

using Lines = std::vector<std::wstring>;

class InternetLineReaderTest : public ::testing::Test {
protected:
    // A peer that closes mid-write would otherwise raise SIGPIPE and end the test process.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
};

TEST_F(InternetLineReaderTest, LinesKeepTheirLineFeedAndLoseEveryCarriageReturn) {
    // "th\rree" shows that a lone CR is dropped, not taken as a line end. An answer made only of
    // CRs gives no lines at all.
    EXPECT_EQ(ReadLines("one\ntwo\r\nth\rree\n\nlast"),
              (Lines{L"one\n", L"two\n", L"three\n", L"\n", L"last"}));
    EXPECT_EQ(ReadLines(""), Lines{});
    EXPECT_EQ(ReadLines("\r\r\r"), Lines{});
}

TEST_F(InternetLineReaderTest, LongLineComesInPiecesOfTheBufferLess1) {
    const std::string line(5000, 'a');
    // With 4096 characters, the first piece holds 4095 so the terminator fits; the remaining 905
    // follow together with the LF.
    EXPECT_EQ(ReadLines(line + "\nnext\n"),
              (Lines{std::wstring(4095, L'a'), std::wstring(905, L'a') + L"\n", L"next\n"}));
    EXPECT_EQ(ReadLines("abcdef\n", 4), (Lines{L"abc", L"def", L"\n"}));
    // Carriage returns count towards the characters consumed.
    EXPECT_EQ(ReadLines("\r\r\rab\n", 4), (Lines{L"", L"ab\n"}));
}

TEST_F(InternetLineReaderTest, LinesCrossThePiecesOfTheAnswer) {
    std::string body;
    Lines expected;
    // 3000 lines make a long answer, so lines cross the boundaries between the reader's reads.
    for (int i = 0; i < 3000; ++i) {
        const std::string line = "line " + std::to_string(i);
        body += line + "\r\n";
        expected.emplace_back(line.begin(), line.end());
        expected.back() += L'\n';
    }
    EXPECT_EQ(ReadLines(body), expected);
}

TEST_F(InternetLineReaderTest, EveryByteIsOneCharacterOfTheCodePage) {
    const Lines lines = ReadLines(std::string("\x80\xE9\x81\xFF\x01 x\n", 8));
    ASSERT_EQ(lines.size(), 1u);
    // 0x80 becomes U+20AC, while 0x81, 0xE9, 0xFF and 0x01 keep their numeric values.
    EXPECT_EQ(lines[0], L"\u20AC\u00E9\u0081\u00FF\u0001 x\n");
}

TEST_F(InternetLineReaderTest, BufferTooSmallForACharacterDeliversNothing) {
    AnswerServer server("line\n");
    auto file = server.Send(L"/answer");
    InternetLineReader reader(*file);
    wchar_t one = L'#';
    // A one-character buffer has room only for the terminator, and a null buffer is refused. The
    // line stays unread for the next call.
    EXPECT_FALSE(reader.ReadInternetLine(&one, 1));
    EXPECT_EQ(one, L'\0');
    EXPECT_FALSE(reader.ReadInternetLine(nullptr, 10));
    wchar_t buffer[10];
    EXPECT_TRUE(reader.ReadInternetLine(buffer, 10));
    EXPECT_EQ(std::wstring(buffer), L"line\n");
}

TEST_F(InternetLineReaderTest, FailedReadThrowsWithTheFilesContext) {
    AnswerServer server("");
    auto file = server.Send(L"/cut", 5);
    InternetLineReader reader(*file);
    wchar_t buffer[64];
    EXPECT_TRUE(reader.ReadInternetLine(buffer, 64));
    EXPECT_EQ(std::wstring(buffer), L"line\n");
    try {
        // The server never sends the 100 bytes it promised, so this read throws CInternetException
        // carrying the context 5 that Send gave OpenRequest.
        reader.ReadInternetLine(buffer, 64);
        ADD_FAILURE() << "the cut answer was read as complete";
    } catch (const CInternetException& e) {
        EXPECT_EQ(e.m_dwContext, 5u);
        EXPECT_EQ(e.m_dwError, ERROR_INTERNET_CONNECTION_ABORTED);
    }
}

} // namespace
