#include "search/network/NetworkWarehouseSearch.h"

#include "tests/support/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Hits = std::vector<std::shared_ptr<WarehouseHitData>>;

// One hit block of an answer, its lines ended by eol.
struct Block {
    // The defaults form one complete oblique hit; tests change single fields from here.
    std::string name = "Town 2004NeighObliq12N_001.kvq";
    std::string folder = "folder";
    std::string key = "key-1";
    std::string level = "Neighborhood";
    std::string type = "Oblique";
    std::string date = "2004-08-17";
    std::string resolution = "0.15";
    std::string azimuth = "3.141592653589793";
    std::string x = "0.25";
    std::string y = "0.75";

    std::string Text(const std::string& eol = "\n") const {
        std::string text = name + eol + folder + eol + key + eol + level + eol + type + eol + date +
                           eol + resolution + eol + azimuth + eol;
        for (int i = 9; i <= 16; ++i)
            text += "unused " + std::to_string(i) + eol;
        return text + x + eol + y + eol;
    }
};

// A request as the warehouse received it.
struct ReceivedRequest {
    std::string method;
    std::string path;
    std::string version;
    std::multimap<std::string, std::string> headers;
    std::string body;
};

// A warehouse on 127.0.0.1: POSTs to /<answer>/SearchImages.aspx are recorded and answered
// with the answer of that name.
class Warehouse {
public:
    Warehouse()
        : server_([this](httplib::Server& server) {
              // The first capture group names the answer to serve, so each test chooses the
              // server's behaviour through its base URL.
              server.Post(R"(/(\w+)/SearchImages\.aspx)",
                          [this](const httplib::Request& req, httplib::Response& res) {
                              Record(req);
                              Answer(req.matches[1], res);
                          });
              // This route is reached only if a redirect is followed; TargetAsked reports whether
              // that happened.
              server.Get("/target", [this](const httplib::Request&, httplib::Response& res) {
                  std::lock_guard lock(mutex_);
                  targetAsked_ = true;
                  res.set_content(Block().Text(), "text/plain");
              });
          }) {}

    // Releasing first lets held handlers return, so the server can stop.
    ~Warehouse() { Release(); }

    void SetAnswer(const std::string& name, std::string body) {
        std::lock_guard lock(mutex_);
        answers_[name] = std::move(body);
    }

    std::wstring Base(const std::string& answer) const { return server_.Url("/" + answer); }
    int Port() const { return server_.Port(); }

    std::vector<ReceivedRequest> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    bool TargetAsked() {
        std::lock_guard lock(mutex_);
        return targetAsked_;
    }
    // Lets held answers end.
    void Release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        releasedChanged_.notify_all();
    }

private:
    void Record(const httplib::Request& req) {
        ReceivedRequest received{req.method, req.path, req.version, {}, req.body};
        for (const auto& [field, value] : req.headers) {
            // cpp-httplib adds the connection's addresses as headers of its own.
            if (field != "REMOTE_ADDR" && field != "REMOTE_PORT" && field != "LOCAL_ADDR" &&
                field != "LOCAL_PORT")
                received.headers.emplace(field, value);
        }
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(received));
    }

    void WaitForRelease() {
        std::unique_lock lock(mutex_);
        // The wait is capped at 10 s, so a test that never calls Release still ends.
        releasedChanged_.wait_for(lock, 10s, [this] { return released_; });
    }

    void Answer(const std::string& name, httplib::Response& res) {
        // slow holds back the whole answer until Release.
        if (name == "slow") {
            WaitForRelease();
            res.set_content(Block().Text(), "text/plain");
        } else if (name == "stall") {
            // The first block at once, then nothing until the test ends.
            const std::string first = Block().Text();
            // Declaring twice the block's size keeps the transfer open after the first block is
            // sent.
            res.set_content_provider(first.size() * 2, "text/plain",
                                     [this, first](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) {
                                             WaitForRelease();
                                             return false;
                                         }
                                         sink.write(first.data(), first.size());
                                         return true;
                                     });
        } else if (name == "cut") {
            // Two blocks promised, one and a half sent, then the connection closes.
            const std::string sent = Block().Text() + Block().Text().substr(0, 40);
            res.set_content_provider(sent.size() + 200, "text/plain",
                                     [sent](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0)
                                             return false;
                                         sink.write(sent.data(), sent.size());
                                         return true;
                                     });
        } else if (name == "error") {
            res.status = 500;
            res.set_content("<html><body>Server Error</body></html>\r\n", "text/html");
        } else if (name == "moved") {
            res.set_redirect("/target");
            res.set_content("<html><body>Object moved</body></html>\n", "text/html");
        } else {
            std::lock_guard lock(mutex_);
            res.set_content(answers_[name], "text/plain");
        }
    }

    std::mutex mutex_;
    std::condition_variable releasedChanged_;
    bool released_ = false;
    bool targetAsked_ = false;
    std::map<std::string, std::string> answers_;
    std::vector<ReceivedRequest> requests_;
    LoopbackHttpServer server_; // last: stopped before the members its handlers use
};

class NetworkWarehouseSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    // Searches the answer of that name with a query; hits start with a stale entry.
    bool Search(const std::string& answer, Hits& hits, const NetworkSearchLimits& limits = {}) {
        // Starting with one entry shows that a search replaces the caller's list rather than
        // appending to it.
        hits.assign(1, std::make_shared<WarehouseHitData>());
        return SearchNetworkWarehouse(warehouse_.Base(answer), query_, hits, limits);
    }

    Warehouse warehouse_;
    const std::wstring query_ = FormatLocationSearchQuery(L"Ware", 0.5, -1.25);
};

TEST(LocationSearchQuery, NamesTheWarehouseFormEncodedAndAPointBoxInRadians) {
    // The coordinates are radians printed with six decimals, and the point is repeated as the
    // lower-right corner.
    EXPECT_EQ(FormatLocationSearchQuery(L"Big Town&x", 0.7853981633974483, -1.5707963267948966),
              L"Command=LocationSearch&Warehouse=Big%20Town%26x&Lat=0.785398&Lon=-1.570796"
              L"&LRLat=0.785398&LRLon=-1.570796");
    // Percent signs and '+' are escaped again, and non-ASCII characters go out as their UTF-8
    // bytes.
    EXPECT_EQ(FormatLocationSearchQuery(L"my%20w+h\u00e9", 0.5, -1.25),
              L"Command=LocationSearch&Warehouse=my%2520w%2Bh%C3%A9&Lat=0.500000&Lon=-1.250000"
              L"&LRLat=0.500000&LRLon=-1.250000");
    // -0.0000004 rounds to -0.000000, keeping its sign.
    EXPECT_EQ(FormatLocationSearchQuery(L"", 0.0, -0.0000004),
              L"Command=LocationSearch&Warehouse=&Lat=0.000000&Lon=-0.000000"
              L"&LRLat=0.000000&LRLon=-0.000000");
}

TEST_F(NetworkWarehouseSearch, PostsOnlyTheQueryWithTheAgent) {
    Hits hits;
    const std::wstring query = FormatLocationSearchQuery(L"W\u00e9st \u20ac\u4e00", 0.5, -1.25);
    ASSERT_TRUE(SearchNetworkWarehouse(warehouse_.Base("empty"), query, hits));
    const auto requests = warehouse_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/empty/SearchImages.aspx");
    EXPECT_EQ(request.version, "HTTP/1.1");
    const std::string body = "Command=LocationSearch&Warehouse=W%C3%A9st%20%E2%82%AC%E4%B8%80"
                             "&Lat=0.500000&Lon=-1.250000&LRLat=0.500000&LRLon=-1.250000";
    EXPECT_EQ(request.body, body);
    // The headers must equal exactly this set; any extra field fails the comparison.
    const std::multimap<std::string, std::string> headers = {
        {"Host", "127.0.0.1:" + std::to_string(warehouse_.Port())},
        {"User-Agent", "ZKW Search"},
        {"Content-Length", std::to_string(body.size())},
    };
    EXPECT_EQ(request.headers, headers);
}

TEST_F(NetworkWarehouseSearch, EveryBlockBecomesAHitInAnswerOrder) {
    Block second;
    // Text fields are trimmed of blanks and tabs. Number fields take their leading number, so
    // "3.5abc" gives 3.5 and an empty field gives zero.
    second.name = "  Town 2004CommOrtho.kvo\t";
    second.folder = " \\\\server\\share ";
    second.key = "key-2";
    second.level = "Community";
    second.type = "Ortho";
    second.date = "";
    second.resolution = "3.5abc";
    second.azimuth = "0";
    second.x = "";
    second.y = "1e-1";
    for (const std::string eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol == "\n" ? "LF" : "CR LF");
        warehouse_.SetAnswer("two", Block().Text(eol) + second.Text(eol));
        Hits hits;
        ASSERT_TRUE(Search("two", hits));
        ASSERT_EQ(hits.size(), 2u);
        const WarehouseHitData& a = *hits[0];
        EXPECT_EQ(a.Name, L"Town 2004NeighObliq12N_001.kvq");
        EXPECT_EQ(a.Folder, L"folder");
        EXPECT_EQ(a.Key, L"key-1");
        EXPECT_EQ(a.Level, L"Neighborhood");
        EXPECT_EQ(a.Type, L"Oblique");
        EXPECT_EQ(a.ShotDate, L"2004-08-17");
        EXPECT_EQ(a.Resolution, 0.15);
        EXPECT_EQ(a.ShotAzimuth, 3.141592653589793);
        // Azimuth π gives direction index 0 for this block, while block b, with azimuth 0, gets 2.
        EXPECT_EQ(a.DirectionIndex, 0);
        EXPECT_EQ(a.Crosshair, XYPair<double>(0.25, 0.75));
        // Image size and length are not part of the answer, so they keep their defaults.
        EXPECT_EQ(a.ImageSize, XYPair<double>(0.0, 0.0));
        EXPECT_EQ(a.Length.GetUnit(), LengthNone);
        EXPECT_EQ(a.Length.Get(LengthNone), 0.0);
        const WarehouseHitData& b = *hits[1];
        EXPECT_EQ(b.Name, L"Town 2004CommOrtho.kvo");
        EXPECT_EQ(b.Folder, L"\\\\server\\share");
        EXPECT_EQ(b.Key, L"key-2");
        EXPECT_EQ(b.ShotDate, L"");
        EXPECT_EQ(b.Resolution, 3.5);
        EXPECT_EQ(b.DirectionIndex, 2);
        EXPECT_EQ(b.Crosshair, XYPair<double>(0.0, 0.1));
    }
}

TEST_F(NetworkWarehouseSearch, CarriageReturnsInsideLinesVanish) {
    Block block;
    // Every CR inside a line is dropped, including the extra one before each LF.
    block.key = "ke\ry\r\r";
    warehouse_.SetAnswer("cr", block.Text("\r\r\n"));
    Hits hits;
    ASSERT_TRUE(Search("cr", hits));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->Key, L"key");
    EXPECT_EQ(hits[0]->Crosshair, XYPair<double>(0.25, 0.75));
}

TEST_F(NetworkWarehouseSearch, EveryByteIsOneCharacterOfTheCodePage) {
    Block block;
    // The name is given as 10 bytes so the 0x01 and the high bytes survive; each byte maps to one
    // character.
    block.name = std::string("Z\xFCrich \x80\x81\x01", 10);
    warehouse_.SetAnswer("bytes", block.Text());
    Hits hits;
    ASSERT_TRUE(Search("bytes", hits));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->Name, L"Z\u00fcrich \u20ac\u0081\u0001");
}

TEST_F(NetworkWarehouseSearch, LowerCaseHtmlInAFirstLineEndsTheAnswer) {
    Block upper;
    upper.name = "<HTML>";
    // A block whose first line contains lower-case "html" ends the answer, and hits already read
    // are kept. Upper-case "<HTML>" is read as an ordinary name.
    warehouse_.SetAnswer("page", "<html>\n" + Block().Text());
    warehouse_.SetAnswer("upper", upper.Text());
    warehouse_.SetAnswer("later", Block().Text() + "<!-- an html page -->\n" + Block().Text());
    Hits hits;
    EXPECT_TRUE(Search("page", hits));
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(Search("upper", hits));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->Name, L"<HTML>");
    EXPECT_TRUE(Search("later", hits));
    EXPECT_EQ(hits.size(), 1u);
}

TEST_F(NetworkWarehouseSearch, ErrorPagesAndRedirectionsEndWithoutHits) {
    Hits hits;
    // A 500 status and a redirect both return true with no hits, and the redirect target is never
    // fetched.
    EXPECT_TRUE(Search("error", hits));
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(Search("moved", hits));
    EXPECT_TRUE(hits.empty());
    EXPECT_FALSE(warehouse_.TargetAsked());
}

TEST_F(NetworkWarehouseSearch, ShortLastBlockIsCompletedWithEmptiesAndZeros) {
    const std::string full = Block().Text();
    // The first five lines of a second block, the last without its LF.
    warehouse_.SetAnswer("short", full + "n2\nf2\nk2\nl2\nt2");
    Hits hits;
    ASSERT_TRUE(Search("short", hits));
    ASSERT_EQ(hits.size(), 2u);
    const WarehouseHitData& b = *hits[1];
    EXPECT_EQ(b.Name, L"n2");
    EXPECT_EQ(b.Type, L"t2");
    // Missing lines read as empty text and zero numbers, which gives direction index 2.
    EXPECT_EQ(b.ShotDate, L"");
    EXPECT_EQ(b.Resolution, 0.0);
    EXPECT_EQ(b.ShotAzimuth, 0.0);
    EXPECT_EQ(b.DirectionIndex, 2);
    EXPECT_EQ(b.Crosshair, XYPair<double>(0.0, 0.0));
}

TEST_F(NetworkWarehouseSearch, LongLineIsSplitAndShiftsTheBlock) {
    Block block;
    block.name = std::string(5000, 'a');
    warehouse_.SetAnswer("long", block.Text());
    Hits hits;
    ASSERT_TRUE(Search("long", hits));
    ASSERT_EQ(hits.size(), 2u);
    // The 5000-character name is split at 4095 characters and its rest becomes the folder. Every
    // later line shifts down one, so 19 lines give a full first hit and a second hit whose name is
    // the y line.
    EXPECT_EQ(hits[0]->Name, std::wstring(4095, L'a'));
    EXPECT_EQ(hits[0]->Folder, std::wstring(905, L'a'));
    EXPECT_EQ(hits[0]->Key, L"folder");
    // Lines 17 and 18 of the shifted block: "unused 16" and the x fraction.
    EXPECT_EQ(hits[0]->Crosshair, XYPair<double>(0.0, 0.25));
    EXPECT_EQ(hits[1]->Name, L"0.75");
    EXPECT_EQ(hits[1]->Folder, L"");
}

TEST_F(NetworkWarehouseSearch, NumbersThatAreNotFiniteReadAsZero) {
    Block block;
    block.resolution = "inf";
    // "inf", "nan" and the overflowing "-1e999" read as 0, but 1e308 is finite and is kept. A huge
    // azimuth still gives a direction index from 0 to 3.
    block.azimuth = "1e308";
    block.x = "nan";
    block.y = "-1e999";
    Block huge;
    huge.azimuth = "1e300";
    warehouse_.SetAnswer("numbers", block.Text() + huge.Text());
    Hits hits;
    ASSERT_TRUE(Search("numbers", hits));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0]->Resolution, 0.0);
    EXPECT_EQ(hits[0]->ShotAzimuth, 1e308);
    EXPECT_EQ(hits[0]->DirectionIndex, 2);
    EXPECT_EQ(hits[0]->Crosshair, XYPair<double>(0.0, 0.0));
    EXPECT_EQ(hits[1]->ShotAzimuth, 1e300);
    EXPECT_GE(hits[1]->DirectionIndex, 0);
    EXPECT_LE(hits[1]->DirectionIndex, 3);
}

TEST_F(NetworkWarehouseSearch, EmptyAnswerGivesNoHits) {
    warehouse_.SetAnswer("empty", "");
    Hits hits;
    EXPECT_TRUE(Search("empty", hits));
    EXPECT_TRUE(hits.empty());
}

TEST_F(NetworkWarehouseSearch, AnswersBeyondTheHitCapFailWithoutHits) {
    warehouse_.SetAnswer("three", Block().Text() + Block().Text() + Block().Text());
    Hits hits;
    NetworkSearchLimits limits;
    // maxHits counts blocks. A cap of 3 lets all three through, while 2 or 0 make the search fail
    // and empty the list.
    limits.maxHits = 3;
    EXPECT_TRUE(Search("three", hits, limits));
    EXPECT_EQ(hits.size(), 3u);
    for (const std::size_t cap : {2u, 0u}) {
        limits.maxHits = cap;
        EXPECT_FALSE(Search("three", hits, limits)) << cap;
        EXPECT_TRUE(hits.empty()) << cap;
    }
}

TEST_F(NetworkWarehouseSearch, LargeAnswersKeepEveryHit) {
    Block block;
    block.name = "n.kvq";
    std::string answer;
    // With the default limits, all 20000 blocks become hits.
    constexpr std::size_t count = 20000;
    for (std::size_t i = 0; i < count; ++i)
        answer += block.Text();
    warehouse_.SetAnswer("many", answer);
    Hits hits;
    EXPECT_TRUE(Search("many", hits));
    EXPECT_EQ(hits.size(), count);
}

TEST_F(NetworkWarehouseSearch, FailedAnswersDropTheirHits) {
    NetworkSearchLimits limits;
    // The answer gets 300 ms: slow never answers, stall stops after its first block, and cut
    // closes early. Each must fail within 5 s and leave no hits.
    limits.answerTimeoutMs = 300;
    for (const std::string answer : {"slow", "stall", "cut"}) {
        SCOPED_TRACE(answer);
        const auto started = std::chrono::steady_clock::now();
        Hits hits;
        EXPECT_FALSE(Search(answer, hits, limits));
        EXPECT_TRUE(hits.empty());
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    }
}

TEST_F(NetworkWarehouseSearch, UnreachableOrMalformedWarehouseFails) {
    RefusingLoopbackPort port;
    ASSERT_GT(port.Port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(port.Port()) + "/w";
    const std::wstring refused(base.begin(), base.end());
    // A refusing port, a non-HTTP scheme, an empty address, user info in the URL and a space in
    // the host all fail. The list, which starts with one entry, is emptied.
    for (const std::wstring& address :
         {refused, std::wstring(L"ftp://127.0.0.1/w"), std::wstring(L""),
          std::wstring(L"http://user@127.0.0.1/w"), std::wstring(L"http://bad host/w")}) {
        SCOPED_TRACE(testing::PrintToString(address));
        Hits hits(1);
        EXPECT_FALSE(SearchNetworkWarehouse(address, query_, hits));
        EXPECT_TRUE(hits.empty());
    }
}

} // namespace
