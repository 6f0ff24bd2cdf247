/*
 * Tests LoadImageFromUrl against a loopback HTTP server whose routes serve good, corrupt,
 * indirect, tiled, failing, cut-short, trickling and stalled image bodies. Each test may change
 * the process-wide HTTP limits through CInternetSession::SetDefaultLimits, calls the function
 * through Load, and checks the returned bool, the status and the image out-parameter. The status
 * starts as a sentinel, so a test can tell whether the function wrote it at all. Refusal and
 * failure cases preset the image to a known object to show it is left as it was. TearDown releases
 * the stalled route before it restores the saved limits, so no server thread is left waiting.
 */
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imagemodel/open/ImageOpening.h"
#include "imaging/tiled/ZKWTiledImageLoader.h"
#include "platform/http.h"
#include "tests/imagemodel/open/OpeningFixtures.h"
#include "tests/support/LoopbackHttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

using namespace QVTImaging;
using namespace openingtest;
using TrailerQuorvantelInternalOnly::FileCapIndirect;
using TrailerQuorvantelInternalOnly::FileCapTiled;

namespace {

// The status starts with this code; if a status still has it after a call, the function never
// assigned the status.
constexpr std::int32_t SentinelCode = 12345;

// Its code lookup always fails with the not-supported status, which makes the coordinate-system
// step of the load fail.
class NoCodeInterface : public LatLonGeoCoordSysInterface {
public:
    ReturnStatusPoolPtr GetCoordSysCode(int, int, int, int, int&) override {
        return MakeStatus(NotSupportedCode, NotSupportedText);
    }
};

// The file is flagged both indirect and tiled, with facts for format 3 at 1000 by 800 and a long
// cap at tile level 1; it is served at /tiled.kvq.
std::string TiledIndirectFile() {
    TrailerQuorvantelInternalOnly::FileCap cap;
    cap.version = 191;
    cap.imageKind = 101;
    cap.tileLevel = 1;
    cap.flags = FileCapIndirect | FileCapTiled;
    ImageFileBuilder builder;
    builder.Add(*imagefiletest::MakeFacts(3, 1000, 800)).LongCap(cap);
    return builder.BuildString();
}

class LoadImageFromUrlTest : public ::testing::Test {
protected:
    // Loaders are registered once for the suite, before any test opens an image.
    static void SetUpTestSuite() { RegisterLoaders(); }

    // The default limits are shared by the whole process, so each test records them before it
    // changes them.
    void SetUp() override { savedLimits = CInternetSession::GetDefaultLimits(); }
    void TearDown() override {
        // Releasing first lets a handler still waiting in /slow.kvq return, instead of holding a
        // server thread for up to 20 seconds after a test that timed out on it.
        ReleaseSlowAnswer();
        ASSERT_TRUE(CInternetSession::SetDefaultLimits(savedLimits));
    }

    // Each payload is built once and captured by value, so every handler owns its own copy for the
    // server's lifetime.
    void AddRoutes(httplib::Server& routes) {
        const std::string photo = Photo().BuildString();
        for (const char* path : {"/photo.kvq", "/photo.kvo", "/photo.jpg"})
            routes.Get(path, [photo](const httplib::Request&, httplib::Response& res) {
                res.set_content(photo, "application/octet-stream");
            });
        // Ten bytes that are not an image: the download succeeds and only image initialization
        // fails.
        routes.Get("/garbage.kvq", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("0123456789", "application/octet-stream");
        });
        const std::string indirect = IndirectFile(3).BuildString();
        routes.Get("/indirect.kvq", [indirect](const httplib::Request&, httplib::Response& res) {
            res.set_content(indirect, "application/octet-stream");
        });
        const std::string tiled = TiledIndirectFile();
        routes.Get("/tiled.kvq", [tiled](const httplib::Request&, httplib::Response& res) {
            res.set_content(tiled, "application/octet-stream");
        });
        // A 500 status with a valid image body shows that the body is rejected on the status alone
        // and is not decoded.
        routes.Get("/error.kvq", [photo](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(photo, "application/octet-stream"); // an image as the error page
        });
        routes.Get("/short.kvq", [photo](const httplib::Request&, httplib::Response& res) {
            // Declares the whole file, sends half of it and closes the connection.
            res.set_content_provider(photo.size(), "application/octet-stream",
                                     [photo](size_t offset, size_t, httplib::DataSink& sink) {
                                         // After the first write the provider is called again with
                                         // offset photo.size()/2; returning false then ends the
                                         // response with only half of the declared length sent.
                                         if (offset > 0)
                                             return false;
                                         sink.write(photo.data(), photo.size() / 2);
                                         return true;
                                     });
        });
        routes.Get("/trickle.kvq", [photo](const httplib::Request&, httplib::Response& res) {
            // The piece size rounds up, so at most ten pieces cover the file: a 1005-byte photo
            // gives 101-byte pieces.
            TrickleContent(res, photo, (photo.size() + 9) / 10, std::chrono::milliseconds(100));
        });
        routes.Get("/slow.kvq", [this, photo](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(slowMutex);
            // The handler waits until ReleaseSlowAnswer sets the flag, or for at most 20 seconds.
            // The predicate also covers a release that came before the wait began and any spurious
            // wakeups.
            slowChanged.wait_for(lock, std::chrono::seconds(20), [this] { return slowReleased; });
            res.set_content(photo, "application/octet-stream");
        });
    }

    void ReleaseSlowAnswer() {
        {
            // The flag is set under the mutex, so a waiter that tests the predicate cannot miss
            // it; the notify then wakes every waiting handler.
            std::lock_guard lock(slowMutex);
            slowReleased = true;
        }
        slowChanged.notify_all();
    }

    // These helpers copy the saved limits and change only one field, so a case differs from the
    // defaults only in the limit under test.
    HttpLimits WithCap(ULONGLONG bytes) const {
        HttpLimits limits = savedLimits;
        limits.maxBodyBytes = bytes;
        return limits;
    }
    HttpLimits WithTotal(DWORD ms) const {
        HttpLimits limits = savedLimits;
        limits.totalTimeoutMs = ms;
        return limits;
    }
    HttpLimits WithIdle(DWORD ms) const {
        HttpLimits limits = savedLimits;
        limits.idleTimeoutMs = ms;
        return limits;
    }

    // Uses the fixture's default coordinate-system interface and writes into the fixture's image
    // and status.
    bool Load(const std::wstring& url, bool trailersOnly = false) {
        return LoadImageFromUrl(url, coordSysInterface, trailersOnly, image, status);
    }

    HttpLimits savedLimits;
    std::mutex slowMutex;
    std::condition_variable slowChanged;
    bool slowReleased = false;
    // It is declared after the slow-route members, so it is destroyed before them and a handler
    // that is still running can use them during shutdown.
    LoopbackHttpServer server{[this](httplib::Server& routes) { AddRoutes(routes); }};
    LatLonGeoCoordSysInterface coordSysInterface;
    std::shared_ptr<Image> image;
    ReturnStatusPoolPtr status = MakeStatus(SentinelCode, L"untouched");
};

} // namespace

// The class comes from the extension, .kvq giving oblique and .kvo ortho; a query string after the
// extension and a scheme in capitals still succeed, and a success leaves the status as it was.
TEST_F(LoadImageFromUrlTest, DownloadsDecodesAndChoosesTheClassByTheExtensionsFirstThreeLetters) {
    std::wstring upperScheme = server.Url("/photo.kvq");
    // The first four characters "http" become "HTTP", which shows the scheme is matched without
    // regard to case.
    upperScheme.replace(0, 4, L"HTTP");
    const struct {
        const char* name;
        std::wstring url;
        ImageKind kind;
    } cases[] = {
        {"oblique", server.Url("/photo.kvq"), ImageKindOblique},
        {"ortho", server.Url("/photo.kvo"), ImageKindOrtho},
        {"query after the extension", server.Url("/photo.kvq?x=1"), ImageKindOblique},
        {"scheme in capitals", upperScheme, ImageKindOblique},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the image shows that this case made a new one.
        image.reset();
        ASSERT_TRUE(Load(c.url));
        EXPECT_EQ(status.Code(), SentinelCode);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetKind(), c.kind);
        EXPECT_EQ(image->GetFileName(), L""); // opened from memory
        EXPECT_FALSE(image->IsOpenedByName());
        ASSERT_NE(image->GetThumbnail(), nullptr);
        ASSERT_NE(image->GetLoader(), nullptr);
        // The pixels were decoded while the downloaded bytes were there; they outlive them.
        ASSERT_TRUE(image->LoadWhole().IsSuccess());
        ImageBitmap bitmap;
        ImageRectangle rectangle;
        XYPair<int> offset;
        ImageResolution resolution;
        // The bitmap dimensions match the fixture photo, so all of the pixels came through.
        ASSERT_TRUE(image->GetLoadedBitmap(bitmap, rectangle, offset, resolution).IsSuccess());
        EXPECT_EQ(bitmap.Width(), static_cast<LONG>(PhotoWidth));
        EXPECT_EQ(bitmap.Height(), static_cast<LONG>(PhotoHeight));
    }
}

TEST_F(LoadImageFromUrlTest, TrailersOnlyLoadsWithoutALoader) {
    ASSERT_TRUE(Load(server.Url("/photo.kvq"), true)); // 22009 counts as success
    EXPECT_EQ(status.Code(), SentinelCode);
    ASSERT_NE(image, nullptr);
    // Trailers-only loading reads the format from the trailers but makes no loader.
    EXPECT_EQ(image->GetLoader(), nullptr);
    EXPECT_EQ(image->GetFormat(), 3u);
}

// A refusal returns false and leaves both the status and the image as they were. /photo.jpg is
// served, so its refusal comes from the extension; a download failure would have set 22005.
TEST_F(LoadImageFromUrlTest, RefusalsLeaveStatusAndImageUntouched) {
    const struct {
        const char* name;
        std::wstring url;
    } cases[] = {
        {"not http:", L"ftp://127.0.0.1/photo.kvq"},
        {"shorter than the scheme", L"htt"},
        {"other extension", server.Url("/photo.jpg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = std::make_shared<Image>();
        image = before;
        EXPECT_FALSE(Load(c.url));
        EXPECT_EQ(status.Code(), SentinelCode);
        EXPECT_EQ(image, before);
    }
}

// Every HTTP failure gives 22005 around an inner status that carries the error code and its
// InternetErrorText message. The cap case sets 1000 bytes, and the slow case times out after 500
// ms while its handler holds back for up to 20 s.
TEST_F(LoadImageFromUrlTest, HttpFailuresReportTheirReasonAndLeaveTheImageUntouched) {
    const SilentLoopbackPort silent;
    const struct {
        const char* name;
        std::wstring url;
        HttpLimits limits;
        DWORD error;
    } cases[] = {
        {"not found", server.Url("/missing.kvq"), savedLimits, ERROR_HTTP_STATUS_NOT_SUCCESS},
        {"server error with an image body", server.Url("/error.kvq"), savedLimits,
         ERROR_HTTP_STATUS_NOT_SUCCESS},
        {"body cut short", server.Url("/short.kvq"), savedLimits,
         ERROR_INTERNET_CONNECTION_ABORTED},
        {"body over the cap", server.Url("/photo.kvq"), WithCap(1000), ERROR_HTTP_BODY_TOO_LARGE},
        {"slower than the total time-out", server.Url("/slow.kvq"), WithTotal(500),
         ERROR_INTERNET_TIMEOUT},
        {"silent server", silent.Url("/photo.kvq"), WithIdle(500), ERROR_HTTP_IDLE_TIMEOUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own limits; TearDown restores the saved ones afterwards.
        ASSERT_TRUE(CInternetSession::SetDefaultLimits(c.limits));
        const auto before = std::make_shared<Image>();
        image = before;
        // The previous case wrote the status, so it is reset to the sentinel.
        status = MakeStatus(SentinelCode, L"untouched");
        EXPECT_FALSE(Load(c.url));
        ASSERT_EQ(status.Code(), 22005);
        EXPECT_EQ(status->inner.Code(), static_cast<std::int32_t>(c.error));
        EXPECT_EQ(status->inner.Message(), InternetErrorText(c.error));
        EXPECT_EQ(image, before);
    }
}

TEST_F(LoadImageFromUrlTest, ASlowServerThatKeepsSendingIsWaitedFor) {
    // Pieces 100 ms apart over about twice the idle time-out.
    ASSERT_TRUE(CInternetSession::SetDefaultLimits(WithIdle(500)));
    // Every piece arrives within the 500 ms idle time-out even though the whole body takes about a
    // second, so the idle limit only counts the gaps between pieces.
    ASSERT_TRUE(Load(server.Url("/trickle.kvq")));
    EXPECT_EQ(status.Code(), SentinelCode);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetKind(), ImageKindOblique);
}

TEST_F(LoadImageFromUrlTest, CoordinateSystemFailureIsReportedInTheStatus) {
    NoCodeInterface noCode;
    // The failing provider gives 22005 around its not-supported code, and the image stays null
    // because the failure comes before any image is made.
    EXPECT_FALSE(LoadImageFromUrl(server.Url("/photo.kvq"), noCode, false, image, status));
    ASSERT_EQ(status.Code(), 22005);
    EXPECT_EQ(status->inner.Code(), NotSupportedCode);
    EXPECT_EQ(image, nullptr);
}

TEST_F(LoadImageFromUrlTest, InitializeFailureIsReportedInTheStatus) {
    // 22014 is returned directly and not wrapped in 22005; unlike the coordinate-system failure,
    // an image was already made.
    EXPECT_FALSE(Load(server.Url("/garbage.kvq")));
    EXPECT_EQ(status.Code(), 22014); // shorter than the legacy footer
    EXPECT_NE(image, nullptr);
}

TEST_F(LoadImageFromUrlTest, IndirectNonTiledImageFindsNoSiblingOfItsEmptyName) {
    // A downloaded image has an empty file name, so the search for the sibling of an indirect,
    // non-tiled file fails with inner 22013: the indirect flag is found but no loader is made.
    EXPECT_FALSE(Load(server.Url("/indirect.kvq")));
    ASSERT_EQ(status.Code(), 22005);
    EXPECT_EQ(status->inner.Code(), 22013);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->IsIndirectFound());
    EXPECT_EQ(image->GetLoader(), nullptr);
}

TEST_F(LoadImageFromUrlTest, IndirectTiledImageReadsItsTilesOverTheNetwork) {
    const std::wstring url = server.Url("/tiled.kvq");
    ASSERT_TRUE(Load(url));
    EXPECT_EQ(status.Code(), SentinelCode);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetFormat(), 3u);
    EXPECT_EQ(image->GetTiledLoaderCreator(), &CreateZKWTiledImageLoader);
    EXPECT_NE(dynamic_cast<ZKWTiledImageLoader*>(image->GetLoader().get()), nullptr);
    // Unlike a direct download, whose file name is empty, the tiled image keeps the URL as its
    // name and counts as opened by name, so its tiles are read over the network.
    EXPECT_EQ(image->GetFileName(), url);
    EXPECT_TRUE(image->IsOpenedByName());
}
