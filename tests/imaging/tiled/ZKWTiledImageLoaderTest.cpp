#include "imaging/tiled/ZKWTiledImageLoader.h"

#include "foundation/io/QuorIOMessages.h"
#include "foundation/io/QuorMemory.h"
#include "imaging/core/ImagingMessages.h"
#include "platform/http.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TileTestImages.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace QVTImaging;
using tiletest::Rgb;

// With 256-pixel cells these sizes give 3 columns (x 0-255, 256-511, 512-599) and 2 rows (y 0-255,
// 256-299), so six tiles, and the last column and row are cut short.
constexpr unsigned int kWidth = 600;
constexpr unsigned int kHeight = 300;

// Builds the request rectangle from its two corners in image pixels.
ImageRectangle Rect(double x0, double y0, double x1, double y1) {
    return ImageRectangle(XYBox<XYPair<double>>(XYPair<double>(x0, y0), XYPair<double>(x1, y1)));
}

// Gives 0 on success or when there is no inner status, otherwise the inner code, which tells which
// step failed beneath the outer ActionNotCompleted.
std::int32_t InnerCode(const ReturnStatusPoolPtr& status) {
    return status.IsSuccess() || !status->inner.get() ? 0 : status->inner.Code();
}

// Each char becomes one wchar_t, which suits the ASCII addresses and paths built here.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// How the server answers for one tile.
enum class Answer { Tile, Slow, Short, NotFound, ServerError, Empty };

// A network warehouse on 127.0.0.1 that serves the JPEG tiles of a 600 x 300 image at
// "LoadImage.aspx?Command=LoadImage&Key=@<folder>\<level>\<column>-<row>.jpg".
class TileServer {
public:
    // Fills all six tiles, routes the page to Serve, binds a free loopback port and listens on its
    // own thread, then waits up to 10 s for the server to report running.
    TileServer() {
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 2; ++row)
                tiles[TileKey(column, row)] =
                    tiletest::TileFile(false, column, row, kWidth, kHeight);
        server.Get("/LoadImage.aspx", [this](const httplib::Request& req, httplib::Response& res) {
            Serve(req, res);
        });
        server.set_keep_alive_max_count(100); // one connection may carry every tile
        // Holds the chosen port, and SetUp asserts it is positive before any test uses the server.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // A stop before the server runs would be lost and leave the thread in accept.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!server.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }
    // Releasing Slow handlers first keeps stop from waiting on a handler parked for 10 s, and stop
    // must come before join because listen_after_bind only returns once the server stops.
    ~TileServer() {
        ReleaseSlow();
        server.stop();
        thread.join();
    }

    // For example, column 1 row 0 gives "1-0.jpg", the text Serve takes from after the last
    // backslash of the Key.
    static std::string TileKey(int column, int row) {
        return std::to_string(column) + "-" + std::to_string(row) + ".jpg";
    }
    // The default key "X2004/17b" is reduced by the loader to "2004/17", which is the form the
    // recorded targets show.
    std::wstring ImageAddress(const std::string& key = "X2004/17b") const {
        return Wide("http://127.0.0.1:" + std::to_string(port) +
                    "/LoadImage.aspx?Command=LoadImage&Key=@" + key + "/photo.KVO");
    }
    // Serves other bytes for a tile.
    void SetTile(const std::string& tile, const std::string& body) {
        std::lock_guard lock(mutex);
        tiles[tile] = body;
    }
    // Picking Slow arms the gate, so the next Slow request waits until ReleaseSlow is called or 10
    // s pass.
    void SetAnswer(const std::string& tile, Answer answer) {
        std::lock_guard lock(mutex);
        answers[tile] = answer;
        if (answer == Answer::Slow)
            slowReleased = false;
    }
    // The flag is set under the lock and the notify comes after unlocking, and each waiter
    // re-checks the flag when it wakes.
    void ReleaseSlow() {
        {
            std::lock_guard lock(mutex);
            slowReleased = true;
        }
        changed.notify_all();
    }
    // operator[] makes a tile that was never asked for read as 0.
    int Requests(const std::string& tile) {
        std::lock_guard lock(mutex);
        return requests[tile];
    }
    std::vector<std::string> Targets() {
        std::lock_guard lock(mutex);
        return targets;
    }
    // The values of the Key parameter as the server decoded them.
    std::vector<std::string> Keys() {
        std::lock_guard lock(mutex);
        return keys;
    }
    // The client ports the requests came from, one per connection.
    std::set<int> ClientPorts() {
        std::lock_guard lock(mutex);
        return clientPorts;
    }
    int Port() const { return port; }

private:
    // If the key has no backslash, rfind gives npos, and npos + 1 wraps to 0, so the whole key is
    // used as the tile name. Every request is recorded before the 404 check, so unknown tiles
    // still show in the counts.
    void Serve(const httplib::Request& req, httplib::Response& res) {
        const std::string key = req.get_param_value("Key");
        const std::string tile = key.substr(key.rfind('\\') + 1);
        Answer answer = Answer::Tile;
        std::string body;
        {
            std::lock_guard lock(mutex);
            targets.push_back(req.target);
            keys.push_back(key);
            clientPorts.insert(req.remote_port);
            ++requests[tile];
            if (answers.count(tile) != 0)
                answer = answers[tile];
            // A tile name the server does not hold gets an empty 404 whatever answer was set for
            // it.
            if (tiles.count(tile) == 0) {
                res.status = 404;
                return;
            }
            // The body is copied out so the reply is built without holding the mutex. Only Slow
            // takes the lock again, to wait.
            body = tiles[tile];
        }
        switch (answer) {
        case Answer::Tile:
            res.set_content(body, "image/jpeg");
            break;
        // wait_for releases the mutex while it waits, so other requests and ReleaseSlow can run
        // meanwhile.
        case Answer::Slow: {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, 10s, [this] { return slowReleased; });
            res.set_content(body, "image/jpeg");
            break;
        }
        case Answer::Short:
            // Declares the whole tile, sends half of it and closes the connection.
            res.set_content_provider(body.size(), "image/jpeg",
                                     [body](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The first call writes half the body and returns true.
                                         // httplib then calls again at offset body.size() / 2, and
                                         // returning false there ends the write short of the
                                         // declared length.
                                         if (offset > 0)
                                             return false;
                                         sink.write(body.data(), body.size() / 2);
                                         return true;
                                     });
            break;
        case Answer::NotFound:
            res.status = 404;
            res.set_content("no such tile", "text/plain");
            break;
        case Answer::ServerError:
            res.status = 500;
            res.set_content("server error", "text/plain");
            break;
        // A 200 answer with no bytes tests the decoder rather than the transfer.
        case Answer::Empty:
            res.set_content("", "image/jpeg");
            break;
        }
    }

    // The handler runs on server threads, so tiles and every field below the mutex are touched
    // only under it.
    std::map<std::string, std::string> tiles;
    httplib::Server server;
    int port = -1;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    // Starts released, so nothing waits until SetAnswer arms a Slow answer.
    bool slowReleased = true;
    std::map<std::string, Answer> answers;
    std::map<std::string, int> requests;
    std::vector<std::string> targets;
    std::vector<std::string> keys;
    std::set<int> clientPorts;
};

// A network loader whose clock the test moves.
class ClockedLoader : public ZKWTiledImageLoader {
public:
    using ZKWTiledImageLoader::ZKWTiledImageLoader;
    // StopChain is called in the derived destructor, while the object is still a ClockedLoader, so
    // any virtual call it makes still reaches this Now.
    ~ClockedLoader() override { StopChain(); }
    // Starts at the clock's epoch and moves only when a test adds to now.
    Clock::time_point Now() const override { return now; }
    Clock::time_point now{};
};

class NetworkTiles : public ::testing::Test {
protected:
    // A server write to a connection the client has dropped must not end the test process.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    // A total timeout of 1 s makes a Slow answer, which would wait 10 s, fail well within the 5 s
    // the retry test allows.
    void SetUp() override {
        ASSERT_GT(server.Port(), 0);
        saved = CInternetSession::GetDefaultLimits();
        HttpLimits limits = saved;
        limits.connectTimeoutMs = 2000;
        limits.totalTimeoutMs = 1000;
        ASSERT_TRUE(CInternetSession::SetDefaultLimits(limits));
    }
    void TearDown() override { CInternetSession::SetDefaultLimits(saved); }

    // A network loader over the server's image at a level, named as the image model names it.
    std::shared_ptr<ZKWTiledImageLoader> MakeLoader(int level = 2) {
        // The factory returns the base type, and the cast gives null for any other loader. EXPECT
        // is used because gtest's ASSERT cannot be used in a function that returns a value.
        auto made = std::dynamic_pointer_cast<ZKWTiledImageLoader>(
            CreateZKWTiledImageLoader(ImageTypeJPEG, XYPair<unsigned int>(kWidth, kHeight)));
        EXPECT_TRUE(made);
        SetImage(*made, level);
        return made;
    }
    // The tile folder from the image address plus "\\photo.KVO" becomes the loader's file name,
    // after the level is set.
    void SetImage(ZKWTiledImageLoader& loader, int level = 2) {
        const std::wstring folder = loader.GetTileFolder(server.ImageAddress());
        loader.SetLevel(level);
        EXPECT_TRUE(loader.SetFileName(folder + L"\\photo.KVO").IsSuccess());
    }

    HttpLimits saved;
    TileServer server;
};

TEST_F(NetworkTiles, TilesAreFetchedOnceDecodedAndComposed) {
    auto loader = MakeLoader();
    EXPECT_EQ(loader->GetImageType(), ImageTypeJPEG);
    ASSERT_TRUE(loader->LoadImage().IsSuccess());

    ImageBitmap bitmap;
    ImageRectangle rectangle;
    XYPair<int> offset;
    ImageResolution resolution;
    ASSERT_TRUE(loader->GetBitmap(bitmap, rectangle, offset, resolution).IsSuccess());
    ASSERT_EQ(bitmap.Width(), static_cast<LONG>(kWidth));
    ASSERT_EQ(bitmap.Height(), static_cast<LONG>(kHeight));
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(testing::Message() << column << "," << row);
            // The pixels on both sides of each seam belong to their own tiles.
            const int x = std::min<int>(256 * column + 255, kWidth - 1);
            const int y = 256 * row;
            const BYTE* p = bitmap.PixelAddress(y, x);
            ASSERT_NE(p, nullptr);
            const Rgb expected = tiletest::TileColour(column, row);
            // Pixels are stored blue, green, red, and the tolerance of 3 allows for JPEG loss.
            EXPECT_NEAR(p[2], expected.red, 3);
            EXPECT_NEAR(p[1], expected.green, 3);
            EXPECT_NEAR(p[0], expected.blue, 3);
            EXPECT_EQ(server.Requests(TileServer::TileKey(column, row)), 1);
        }

    // The separators of the tile key travel percent-encoded.
    const std::vector<std::string> targets = server.Targets();
    ASSERT_EQ(targets.size(), 6u);
    // With level 2 the key sent is "@2004/17\\2\\0-0.jpg", where '/' becomes %2F and '\' becomes
    // %5C.
    EXPECT_EQ(targets.front(), "/LoadImage.aspx?Command=LoadImage&Key=@2004%2F17%5C2%5C0-0.jpg");

    // Cached tiles are not fetched again.
    ASSERT_TRUE(loader->LoadImage().IsSuccess());
    EXPECT_EQ(server.Targets().size(), 6u);
}

TEST_F(NetworkTiles, TileNamesBesideTheImageAreFetchedAsWell) {
    auto loader = MakeLoader(-1);
    // photo.00.jpg is no tile of this server's scheme: a 404, reported as an exception.
    const ReturnStatusPoolPtr status = loader->LoadRegion(Rect(0, 0, 10, 10), ImageResolution());
    EXPECT_EQ(status.Code(), ActionNotCompleted);
    EXPECT_EQ(InnerCode(status), ExceptionCaught);
    ASSERT_EQ(server.Targets().size(), 1u);
    EXPECT_EQ(server.Targets()[0],
              "/LoadImage.aspx?Command=LoadImage&Key=@2004%2F17%5Cphoto.00.jpg");
}

// A failed tile is not fetched again within the pause: the requests meanwhile fail at once as
// the fetch did; after the pause, or for the image set anew, it is fetched again.
TEST_F(NetworkTiles, FailedFetchesFailCleanlyAndAreRetriedAfterThePause) {
    // Every answer kind fails with ExceptionCaught except the empty body, which fails at decoding.
    const struct {
        const char* name;
        Answer answer;
        std::int32_t inner;
    } cases[] = {
        {"slow server", Answer::Slow, ExceptionCaught},
        {"short body", Answer::Short, ExceptionCaught},
        {"404", Answer::NotFound, ExceptionCaught},
        {"500", Answer::ServerError, ExceptionCaught},
        {"empty body", Answer::Empty, ImageLoadFailed}, // the tile decoder refuses it
    };
    // The region 0..400 x 0..100 covers tiles 0-0 and 1-0, so only the second tile, "1-0.jpg", is
    // made to fail.
    const std::string second = TileServer::TileKey(1, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto loader =
            std::make_shared<ClockedLoader>(ImageTypeJPEG, XYPair<unsigned int>(kWidth, kHeight));
        SetImage(*loader);
        const int before = server.Requests(second);
        server.SetAnswer(second, c.answer);

        const auto started = std::chrono::steady_clock::now();
        const ReturnStatusPoolPtr failed =
            loader->LoadRegion(Rect(0, 0, 400, 100), ImageResolution());
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        // Releasing the server lets a Slow handler finish, since the client has already given up.
        server.ReleaseSlow();
        EXPECT_EQ(failed.Code(), ActionNotCompleted);
        EXPECT_EQ(InnerCode(failed), c.inner);
        std::vector<ImageTile> records;
        ASSERT_TRUE(loader->GetTiles(records));
        EXPECT_EQ(records.size(), 1u); // the first tile came

        server.SetAnswer(second, Answer::Tile);
        // Five steps of a tenth of the pause add up to half of it. Each repeat fails with the same
        // inner code without a new request, so the count is still before + 1.
        for (int paint = 0; paint < 5; ++paint) {
            loader->now += ZKWTiledImageLoader::FailedFetchPause / 10;
            const ReturnStatusPoolPtr again =
                loader->LoadRegion(Rect(0, 0, 400, 100), ImageResolution());
            EXPECT_EQ(again.Code(), ActionNotCompleted) << paint;
            EXPECT_EQ(InnerCode(again), c.inner) << paint;
        }
        EXPECT_EQ(server.Requests(second), before + 1);

        // After 1.5 pauses in all, the tile is asked for again and arrives as a full 256-pixel
        // inner cell.
        loader->now += ZKWTiledImageLoader::FailedFetchPause;
        ASSERT_TRUE(loader->LoadRegion(Rect(0, 0, 400, 100), ImageResolution()).IsSuccess());
        ASSERT_TRUE(loader->GetTiles(records));
        ASSERT_EQ(records.size(), 2u);
        ASSERT_TRUE(records[1].bitmap);
        EXPECT_EQ(records[1].bitmap->Width(), 256);
        EXPECT_EQ(server.Requests(second), before + 2); // the failed tile was fetched again

        // The image set anew asks at once.
        server.SetAnswer(second, c.answer);
        // Setting the image anew clears the failure: one failing fetch and one successful one
        // bring the count to before + 4.
        SetImage(*loader);
        EXPECT_FALSE(loader->LoadRegion(Rect(0, 0, 400, 100), ImageResolution()).IsSuccess());
        server.ReleaseSlow();
        server.SetAnswer(second, Answer::Tile);
        SetImage(*loader);
        EXPECT_TRUE(loader->LoadRegion(Rect(0, 0, 400, 100), ImageResolution()).IsSuccess());
        EXPECT_EQ(server.Requests(second), before + 4);
    }
}

// A JPEG tile of one colour and the given size.
std::string SolidJpeg(int width, int height) {
    return tiletest::JpegTile(width, height, Rgb{10, 20, 30});
}

// A JPEG of a few hundred bytes whose frame header declares width x height pixels.
std::string JpegDeclaring(unsigned int width, unsigned int height) {
    // Per the JPEG frame header, the marker is followed by length (2 bytes), precision (1), height
    // (2) and width (2), all big-endian. So 16000 = 0x3E80 is written as 0x3E, 0x80.
    std::string bytes = SolidJpeg(16, 16);
    const std::size_t frame = bytes.find("\xFF\xC0");
    EXPECT_NE(frame, std::string::npos);
    bytes[frame + 5] = static_cast<char>(height >> 8);
    bytes[frame + 6] = static_cast<char>(height & 0xFF);
    bytes[frame + 7] = static_cast<char>(width >> 8);
    bytes[frame + 8] = static_cast<char>(width & 0xFF);
    return bytes;
}

// Each case runs on its own server so that a changed tile does not carry over to the next case.
// Column 2 covers 600 - 512 = 88 pixels, so a 100-wide tile there matches neither 88 nor 256.
TEST_F(NetworkTiles, TilesOfAnotherSizeThanTheirCellFail) {
    const struct {
        const char* name;
        std::string tile;
        std::string body;
    } cases[] = {
        {"1 x 1", TileServer::TileKey(0, 0), SolidJpeg(1, 1)},
        {"larger than the cell", TileServer::TileKey(0, 0), SolidJpeg(300, 300)},
        {"short inner tile", TileServer::TileKey(1, 0), SolidJpeg(256, 100)},
        {"edge tile neither cut nor full", TileServer::TileKey(2, 0), SolidJpeg(100, 256)},
        {"huge header", TileServer::TileKey(0, 0), JpegDeclaring(16000, 16000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TileServer own;
        own.SetTile(c.tile, c.body);
        auto loader = std::dynamic_pointer_cast<ZKWTiledImageLoader>(
            CreateZKWTiledImageLoader(ImageTypeJPEG, XYPair<unsigned int>(kWidth, kHeight)));
        ASSERT_TRUE(loader);
        loader->SetLevel(2);
        ASSERT_TRUE(loader->SetFileName(loader->GetTileFolder(own.ImageAddress()) + L"\\photo.KVO")
                        .IsSuccess());
        const ReturnStatusPoolPtr status = loader->LoadImage();
        EXPECT_EQ(status.Code(), ActionNotCompleted);
        EXPECT_EQ(InnerCode(status), ImageLoadFailed);
    }
    // Checks that the huge tile is small on the wire, since its size lies only in the header.
    EXPECT_LT(JpegDeclaring(16000, 16000).size(), 1000u);
}

// Full 256 x 256 tiles are served for the cut column 2. Tile 1-1 is 300 - 256 = 44 rows high,
// exactly its cut height.
TEST_F(NetworkTiles, EdgeTilesOfTheFullCellAreCutToTheImage) {
    server.SetTile(TileServer::TileKey(2, 0), SolidJpeg(256, 256));
    server.SetTile(TileServer::TileKey(2, 1), SolidJpeg(256, 256));
    server.SetTile(TileServer::TileKey(1, 1), SolidJpeg(256, 44));
    auto loader = MakeLoader();
    // A request beyond the image takes the tiles of its last column and row.
    ASSERT_TRUE(loader->LoadRegion(Rect(0, 0, 900, 700), ImageResolution()).IsSuccess());
    std::vector<ImageTile> records;
    ASSERT_TRUE(loader->GetTiles(records));
    // Even from full-cell tiles, each record ends at x 599 and y 299 at most.
    for (const ImageTile& record : records) {
        EXPECT_LE(record.inImage.max.x, kWidth - 1.0);
        EXPECT_LE(record.inImage.max.y, kHeight - 1.0);
    }
    ImageBitmap bitmap;
    ImageRectangle rectangle;
    XYPair<int> offset;
    ImageResolution resolution;
    ASSERT_TRUE(loader->GetBitmap(bitmap, rectangle, offset, resolution).IsSuccess());
    EXPECT_EQ(bitmap.Width(), static_cast<LONG>(kWidth));
    EXPECT_EQ(bitmap.Height(), static_cast<LONG>(kHeight));
}

TEST_F(NetworkTiles, KeyWithReservedCharactersReachesTheServerWhole) {
    // The key has no digit, so the loader keeps it whole instead of reducing it.
    const std::string key = "a#b&c?d%e+f g";
    auto loader = std::dynamic_pointer_cast<ZKWTiledImageLoader>(
        CreateZKWTiledImageLoader(ImageTypeJPEG, XYPair<unsigned int>(kWidth, kHeight)));
    ASSERT_TRUE(loader);
    const std::wstring folder = loader->GetTileFolder(server.ImageAddress(key));
    loader->SetLevel(2);
    ASSERT_TRUE(loader->SetFileName(folder + L"\\photo.KVO").IsSuccess());
    ASSERT_TRUE(loader->LoadRegion(Rect(0, 0, 10, 10), ImageResolution()).IsSuccess());
    ASSERT_EQ(server.Keys().size(), 1u);
    EXPECT_EQ(server.Keys()[0], "@" + key + "\\2\\0-0.jpg");
    // '#' becomes %23, '&' %26, '?' %3F, '%' %25, '+' %2B and ' ' %20, and the server decodes them
    // back to the key above.
    EXPECT_EQ(server.Targets()[0],
              "/LoadImage.aspx?Command=LoadImage&Key=@a%23b%26c%3Fd%25e%2Bf%20g"
              "%5C2%5C0-0.jpg");
}

TEST(ZKWTiledImageLoader, EncodesEveryByteOfTheKeyOutsideTheUnreservedSet) {
    // Only text after "Key=@" is encoded. Letters, digits and "-._~" stay as they are, and é goes
    // as its UTF-8 bytes, %C3%A9.
    EXPECT_EQ(EncodeTileKey(L"http://h/a?x=#&Key=@Az09-._~/\\#&?%\u00e9"),
              L"http://h/a?x=#&Key=@Az09-._~%2F%5C%23%26%3F%25%C3%A9");
    EXPECT_EQ(EncodeTileKey(L"http://h/a/b?c#d"), L"http://h/a/b?c#d"); // no key: unchanged
}

// One client port for all six requests means they shared one kept-alive connection.
TEST_F(NetworkTiles, TilesOfAViewShareOneConnection) {
    auto loader = MakeLoader();
    ASSERT_TRUE(loader->LoadImage().IsSuccess());
    EXPECT_EQ(server.Targets().size(), 6u);
    EXPECT_EQ(server.ClientPorts().size(), 1u);
}

TEST_F(NetworkTiles, UnreachableWarehouseFailsCleanly) {
    // A bound socket that does not listen refuses connections, and its port stays ours.
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::wstring image = Wide("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
                                    "/LoadImage.aspx?Command=LoadImage&Key=@2004/photo.KVO");

    ZKWTiledImageLoader loader(ImageTypeJPEG, XYPair<unsigned int>(kWidth, kHeight));
    ASSERT_TRUE(loader.SetFileName(image).IsSuccess());
    const ReturnStatusPoolPtr status = loader.LoadImage();
    EXPECT_EQ(status.Code(), ActionNotCompleted);
    EXPECT_EQ(InnerCode(status), ExceptionCaught);
    close(sock);
}

// With no file name set, and then with index 6, one past the six cells of this image, LoadTile
// answers InternalError.
TEST(ZKWTiledImageLoader, TileIndexPastTheNamesIsAnInternalError) {
    ZKWTiledImageLoader loader(ImageTypeJPEG, XYPair<unsigned int>(kWidth, kHeight));
    unsigned int tile = 0;
    EXPECT_EQ(loader.LoadTile(tile).Code(), InternalError);
    ASSERT_TRUE(loader.SetFileName(L"http://127.0.0.1:1/a/photo.KVO").IsSuccess());
    tile = 6;
    EXPECT_EQ(loader.LoadTile(tile).Code(), InternalError);
}

// After "Key=@" the folder text is reduced to digits and separators, and the trailing separator
// and file name are dropped. A lowercase "key=@" is no key, so "x1" stays.
TEST(ZKWTiledImageLoader, TileFolderOfAnAddressIsItsFolderWithTheKeyReduced) {
    ZKWTiledImageLoader loader(ImageTypeJPEG, XYPair<unsigned int>(kWidth, kHeight));
    const struct {
        const wchar_t* image;
        const wchar_t* folder;
    } cases[] = {
        {L"http://h/LoadImage.aspx?Command=LoadImage&Key=@X2004/17b/photo.KVO",
         L"http://h/LoadImage.aspx?Command=LoadImage&Key=@2004/17"},
        {L"HTTP://h/LoadImage.aspx?Key=@2004\\17\\photo.KVO",
         L"HTTP://h/LoadImage.aspx?Key=@2004\\17"},
        {L"http://h/a/Key=@abc/photo.KVO", L"http://h/a/Key=@abc"}, // nothing kept: unchanged
        {L"http://h/a/Key=@/photo.KVO", L"http://h/a/Key=@"},
        {L"http://h/images/2004/photo.KVO", L"http://h/images/2004"},
        {L"http://h/images/key=@x1/photo.KVO",
         L"http://h/images/key=@x1"}, // the key is case-sensitive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.image)));
        EXPECT_EQ(loader.GetTileFolder(c.image), c.folder);
    }
}

TEST(ZKWTiledImageLoader, KeepsDigitsAndSeparatorsOrTheWholeText) {
    // Both '/' and '\\' are kept, as "a\\1b2" giving "\\12" shows, while text with no digit comes
    // back whole.
    EXPECT_EQ(KeepDigitsAndSeparators(L"X2004/17b/"), L"2004/17/");
    EXPECT_EQ(KeepDigitsAndSeparators(L"a\\1b2"), L"\\12");
    EXPECT_EQ(KeepDigitsAndSeparators(L"abc"), L"abc");
    EXPECT_EQ(KeepDigitsAndSeparators(L""), L"");
}

TEST(ZKWTiledImageLoader, LocalImagesBehaveAsPlainTiledImages) {
    TempFolder temp;
    ASSERT_TRUE(temp.IsValid());
    std::filesystem::create_directories(temp.Native("Area-WHS-Tiled/2004"));
    temp.WriteFile("Area-WHS/2004/photo.KVO", "image");
    tiletest::WriteTiles(temp, "Area-WHS-Tiled/2004", "photo", -1, kWidth, kHeight, true);

    const std::shared_ptr<ImageLoader> made =
        CreateZKWTiledImageLoader(ImageTypeBMP, XYPair<unsigned int>(kWidth, kHeight));
    auto* loader = dynamic_cast<ZKWTiledImageLoader*>(made.get());
    ASSERT_NE(loader, nullptr);
    // "Area-WHS/2004" maps to its "-Tiled" sibling joined with a backslash. A folder with no tiled
    // copy gives its own path with its trailing '/'.
    const std::wstring folder = loader->GetTileFolder(temp.Wide("Area-WHS/2004/photo.KVO"));
    EXPECT_EQ(folder, temp.Wide("Area-WHS-Tiled") + L"\\2004");
    EXPECT_EQ(loader->GetTileFolder(temp.Wide("Plain/photo.KVO")), temp.Wide("Plain/"));

    ASSERT_TRUE(loader->SetFileName(folder + L"\\photo.KVO").IsSuccess());
    ASSERT_TRUE(loader->LoadRegion(Rect(250, 250, 260, 260), ImageResolution()).IsSuccess());
    std::vector<ImageTile> records;
    ASSERT_TRUE(loader->GetTiles(records));
    // The region 250..260 spans cells 0 and 1 on both axes, so four tiles. The fourth starts at
    // (256, 256), so its pixel (3, 3) is image pixel (259, 259), compared exactly.
    ASSERT_EQ(records.size(), 4u);
    const BYTE* p = records[3].bitmap->PixelAddress(3, 3); // image pixel (259, 259)
    ASSERT_NE(p, nullptr);
    const Rgb expected = tiletest::ImagePixel(259, 259);
    EXPECT_EQ(p[2], expected.red);
    EXPECT_EQ(p[1], expected.green);
    EXPECT_EQ(p[0], expected.blue);
}

// An answer of the given bytes, handed out in pieces of at most 8 bytes.
class PiecewiseAnswer : public CStdioFile {
public:
    explicit PiecewiseAnswer(std::string bytes) : body(std::move(bytes)) {}
    // Hands out at most 8 bytes per call and 0 at the end, so the reader must loop to collect the
    // whole answer.
    UINT Read(void* buffer, UINT count) override {
        const std::size_t n = std::min<std::size_t>({count, 8, body.size() - at});
        std::memcpy(buffer, body.data() + at, n);
        at += n;
        return static_cast<UINT>(n);
    }
    // Close does nothing, so the same object can be read after it is called.
    void Close() override {}

private:
    std::string body;
    std::size_t at = 0;
};

TEST(ZKWTiledImageLoader, AnswerIsStoredWholeOrFails) {
    const std::string body = "0123456789abcdefghij";
    // The 20 bytes arrive in reads of 8, 8 and 4, and growable memory keeps them all.
    PiecewiseAnswer whole(body);
    QuorIO::QuorMemory growable;
    ASSERT_TRUE(ReadTileAnswer(whole, growable).IsSuccess());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(growable.GetData()), body.size()), body);

    // A stream over 12 fixed bytes cannot store the whole answer: the tile fails.
    char room[12] = {};
    QuorIO::QuorMemory fixed(room, sizeof room);
    PiecewiseAnswer cut(body);
    EXPECT_EQ(ReadTileAnswer(cut, fixed).Code(), QuorIO::ShortWrite);
}

} // namespace
