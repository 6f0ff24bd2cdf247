// Opening an oblique image while one allocation after another fails: an open that read every
// trailer either succeeds with the whole model or fails, never succeeds with a half-built one.
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/image/QuorvImage.h"
#include "imagemodel/trailers/GroundPlaneTrailer.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/QuorvTrailer.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "tests/imagemodel/oblique/CameraFixtures.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/ImageFileBuilder.h"
#include "tests/support/MallocOperatorDelete.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

// The allocation of this thread that fails: counted down while armed, thrown at zero.
thread_local bool armed = false;
thread_local long allocationsBeforeFailure = 0;
thread_local bool failed = false;

void* Allocate(std::size_t size) {
    allocationcount::Count(size);
    if (armed && allocationsBeforeFailure-- == 0) {
        armed = false;
        failed = true;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size > 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

} // namespace

// Every plain form goes through malloc and free, so each pair matches.
void* operator new(std::size_t size) {
    return Allocate(size);
}

void* operator new[](std::size_t size) {
    return Allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}

namespace {

using namespace QVTImaging;
using QuorvantelInternalUseOnlyTypes::QuorvImageData;
namespace tr = TrailerQuorvantelInternalOnly;

constexpr std::uint32_t Width = 64;
constexpr std::uint32_t Height = 48;

// A camera looking north with a 3 x 3 mesh, every depth 1000 m below the camera.
imagefiletest::Bytes MeshFile() {
    QuorvImageData camera = camerafixtures::FullModel(0.0);
    camera.SetImageSize(XYPair<double>(Width, Height));
    camera.UpdateFootprint();
    tr::QuorvTrailer cameraTrailer;
    QuorvImageDataToQuorvTrailer(camera, cameraTrailer);
    imagefiletest::Bytes plane = {3, 0, 0, 0, 3, 0, 0, 0};
    const double values[10] = {1.0, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values);
    plane.insert(plane.end(), bytes, bytes + sizeof(values));
    imagefiletest::ImageFileBuilder builder;
    builder.Pixels(ImageTypeJPEG, Width, Height)
        .Add(*imagefiletest::MakeFacts(3, Width, Height))
        .Add(cameraTrailer)
        .RawBlock(8, plane)
        .ShortCap(0, 191, 101);
    return builder.Build();
}

bool HoldsEveryTrailer(const QuorvImage& image) {
    namespace types = QVTTrailer::Types;
    const auto& trailers = image.GetTrailers();
    return trailers.FindFirstOf<tr::ImageTrailer>(types::ImageTrailerIdentity) &&
           trailers.FindFirstOf<tr::QuorvTrailer>(types::QuorvTrailerIdentity) &&
           trailers.FindFirstOf<tr::GroundPlaneTrailer>(types::GroundPlaneTrailerIdentity);
}

TEST(QuorvImageAllocationTest, EveryFailedAllocationFailsTheOpenOrLeavesTheWholeModel) {
    RegisterJPEGImageLoader();
    tr::RegisterImageTrailer();
    tr::RegisterQuorvTrailer();
    tr::RegisterGroundPlaneTrailer();
    LatLonGeoCoordSysInterface coordSys;
    imagefiletest::Bytes file = MeshFile();

    QuorvImage whole(GeoCoordSys(1));
    bool indirect = false;
    auto reader = imagefiletest::ReadStreamOver(file);
    ASSERT_TRUE(whole.InitializeDefault(*reader, coordSys, indirect).IsSuccess());
    ASSERT_TRUE(whole.GetQuorvImageData().IsGroundPlaneUsable());
    const XYPair<double> pixel(5, 40);
    const Location expected = whole.PixelToGround(pixel);

    int failures = 0;
    for (long index = 0;; ++index) {
        QuorvImage image(GeoCoordSys(1));
        auto stream = imagefiletest::ReadStreamOver(file);
        failed = false;
        allocationsBeforeFailure = index;
        armed = true;
        ReturnStatusPoolPtr status;
        try {
            status = image.InitializeDefault(*stream, coordSys, indirect);
        } catch (const std::bad_alloc&) {
            armed = false;
            ADD_FAILURE() << "allocation " << index << " escaped the open";
            continue;
        }
        armed = false;
        if (!failed)
            break; // every allocation of the open came through
        ++failures;
        if (!status.IsSuccess() || !HoldsEveryTrailer(image))
            continue; // the chain load drops a trailer it could not make
        SCOPED_TRACE(index);
        ASSERT_TRUE(image.GetQuorvImageData().IsGroundPlaneUsable());
        const Location ground = image.PixelToGround(pixel);
        ASSERT_EQ(ground.x, expected.x);
        ASSERT_EQ(ground.y, expected.y);
    }
    EXPECT_GT(failures, 0);
}

// Handles give their records back from destructors: taking and giving back a status record
// must not allocate, however many times the free list turns over.
TEST(QuorvImageAllocationTest, StatusRecordsComeAndGoWithoutAllocating) {
    using Pool = vql::LockedFixedPool<ReturnStatusInfo, ReturnStatusSupport, ReturnStatusPoolPtr>;
    Pool pool(4);
    failed = false;
    allocationsBeforeFailure = 0;
    armed = true;
    try {
        for (int round = 0; round < 10000; ++round) {
            ReturnStatusPoolPtr first = pool.Allocate();
            ReturnStatusPoolPtr second = pool.Allocate();
            first.Reset(nullptr);
            second.Reset(nullptr);
        }
    } catch (const std::bad_alloc&) {
    }
    armed = false;
    EXPECT_FALSE(failed);
    EXPECT_EQ(pool.FreeCount(), 4u);
    EXPECT_EQ(pool.InUseCount(), 0u);
}

} // namespace
