/*
 * Checks the table of open images. OpenImageRecord opens a file and OpenImageStream opens a
 * stream; each parses a JP2 and adds an entry under a fresh handle. ValidateImageHandle answers
 * whether a handle is in the table, and CloseImage removes it, doing nothing for null or for a
 * handle already closed. A failed open adds no entry and leaves the handle null. OpenImages counts
 * the entries, so each test compares the count before and after.
 */
#include "imaging/jpeg2000/JPEG2000ImageTable.h"
#include "foundation/io/QuorMemory.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "imaging/jpeg2000/JPEG2000Rendering.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Jpeg2000TestImages.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace QVTJPEG2000;

std::size_t OpenImages() {
    // The count is read under the table's read lock, because other threads may open or close
    // images.
    SemaphoreReadLock unit(jp2kImageMapLock());
    return jp2kImageMap().size();
}

TEST(JPEG2000ImageTable, NullHandleIsInvalid15014) {
    EXPECT_EQ(ValidateImageHandle(nullptr).Code(), InvalidHandle);
    CloseImage(nullptr); // nothing happens
}

TEST(JPEG2000ImageTable, OpensAndClosesJp2Files) {
    TempFolder folder;
    folder.WriteFile("a.jp2", j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(33, 21)));
    const std::size_t before = OpenImages();
    ImageHandle handle = nullptr;
    ASSERT_TRUE(OpenImageRecord(folder.Wide("a.jp2"), handle).IsSuccess());
    EXPECT_NE(handle, nullptr);
    EXPECT_TRUE(ValidateImageHandle(handle).IsSuccess());
    EXPECT_EQ(OpenImages(), before + 1);
    CloseImage(handle);
    EXPECT_EQ(ValidateImageHandle(handle).Code(), InvalidHandle);
    CloseImage(handle); // the second close finds nothing
    EXPECT_EQ(OpenImages(), before);

    // A handle is never given twice, so a closed one never names another image.
    ImageHandle next = nullptr;
    ASSERT_TRUE(OpenImageRecord(folder.Wide("a.jp2"), next).IsSuccess());
    // A handle is not given again once closed, so the old one stays invalid after the next open.
    EXPECT_NE(next, handle);
    EXPECT_EQ(ValidateImageHandle(handle).Code(), InvalidHandle);
    CloseImage(next);
}

TEST(JPEG2000ImageTable, DataThatIsNotJp2Fails15005WithoutAnEntry) {
    TempFolder folder;
    j2ktest::EncodeOptions raw;
    raw.rawCodestream = true;
    const std::string jp2 = j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(16, 16));
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The rejected inputs are: a bare code-stream with no JP2 boxes, a JFIF header, a cut inside
    // the 12-byte signature, a cut among the header boxes, and an empty file.
    const Case cases[] = {
        {"raw.j2k", j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(16, 16), raw)},
        {"jpeg.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11).append(100, 'x')},
        {"short.jp2", jp2.substr(0, 9)},
        {"boxes.jp2", jp2.substr(0, 60)}, // the signature and part of the header boxes
        {"empty.jp2", std::string()},
    };
    const std::size_t before = OpenImages();
    for (const Case& c : cases) {
        folder.WriteFile(c.name, c.bytes);
        ImageHandle handle = nullptr;
        EXPECT_EQ(OpenImageRecord(folder.Wide(c.name), handle).Code(), NotJPEG2000File) << c.name;
        EXPECT_EQ(handle, nullptr);
    }
    ImageHandle handle = nullptr;
    // A file that does not exist is reported the same way as one that is not JP2.
    EXPECT_EQ(OpenImageRecord(folder.Wide("missing.jp2"), handle).Code(), NotJPEG2000File);
    EXPECT_EQ(OpenImages(), before);
}

TEST(JPEG2000ImageTable, OpensAnImageInsideAStream) {
    const std::string bytes = j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(24, 18));
    const std::string data = "prefix" + bytes + "suffix";
    QuorIO::QuorMemory stream;
    std::uint32_t count = static_cast<std::uint32_t>(data.size());
    ASSERT_TRUE(stream.WriteValue(data.data(), count).IsSuccess());
    // The stream is set past the 6-byte prefix, so the open must read from the position; the
    // suffix after the image is no obstacle.
    ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 6).IsSuccess());
    ImageHandle handle = nullptr;
    ASSERT_TRUE(OpenImageStream(stream, handle).IsSuccess());
    unsigned width = 0;
    unsigned height = 0;
    ASSERT_TRUE(GetImageSize(handle, width, height).IsSuccess());
    EXPECT_EQ(width, 24u);
    EXPECT_EQ(height, 18u);
    CloseImage(handle);

    QuorIO::QuorMemory closed;
    // An empty stream gives NotJPEG2000File.
    EXPECT_EQ(OpenImageStream(closed, handle).Code(), NotJPEG2000File); // nothing to read
}

TEST(JPEG2000ImageTable, ImagesOpenAndRenderSideBySide) {
    TempFolder folder;
    const std::string bytes =
        j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(48, 40), {{20.f, 2.f}});
    folder.WriteFile("a.jp2", bytes);
    const j2ktest::Rgb expected = j2ktest::DecodeWithOpenJpeg(bytes);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot. An open or render that fails is skipped, so that
    // thread's count falls short of 4.
    std::vector<int> good(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 4; ++i) {
                ImageHandle handle = nullptr;
                if (!OpenImageRecord(folder.Wide("a.jp2"), handle).IsSuccess())
                    continue;
                std::shared_ptr<BITMAPINFO> header;
                QVTImaging::PixelBuffer bits;
                if (RenderRegionToDib(handle, 0, 0, 48, 40, 0, 1.0, header, bits).IsSuccess())
                    good[t] += j2ktest::FromDib(header->bmiHeader, bits).pixels == expected.pixels;
                CloseImage(handle);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int count : good)
        EXPECT_EQ(count, 4);
}

} // namespace
