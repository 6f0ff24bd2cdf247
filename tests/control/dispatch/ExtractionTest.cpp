// The extraction options and the extracted bytes handed out as an array.
#include "tests/support/ViewerControl.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace test_support;

TEST(ExtractionOptions, AreLimitedAndMapped) {
    ViewerControl viewer;
    struct Case {
        short arguments[6];
        short watermark;
        short quality;
        bool overlays, copyright, compass;
        int imageType;
    };
    const Case cases[] = {
        {{2, 50, 1, 0, 0, 1}, 2, 50, true, true, true, 4},
        {{-3, 0, 0, 1, 1, 2}, 0, 50, false, false, false, 3},
        {{9, 101, 1, 0, 1, 3}, 4, 50, true, true, false, 2},
        {{1, 100, 0, 0, 0, 7}, 1, 100, false, true, true, 1},
        {{4, 1, 0, 0, 0, 4}, 4, 1, false, true, true, 1},
    };
    for (const Case& c : cases) {
        std::vector<ScopedVariant> arguments;
        for (short a : c.arguments)
            arguments.push_back(ScopedVariant::I2(a));
        ScopedVariant result;
        ASSERT_EQ(Call(viewer.Dispatch(), 61, arguments, &result), S_OK);
        EXPECT_EQ(result.lVal, 0);
        const auto& options = viewer.Control().GetExtractionOptions();
        EXPECT_EQ(options.watermarkLevel, c.watermark);
        EXPECT_EQ(options.imageQuality, c.quality);
        EXPECT_EQ(options.includeOverlays, c.overlays);
        EXPECT_EQ(options.includeCopyright, c.copyright);
        EXPECT_EQ(options.includeCompass, c.compass);
        EXPECT_EQ(options.imageType, c.imageType);
    }
}

namespace {

// The bytes 1, 2, 3 and so on, so each copied byte shows its position.
std::vector<std::uint8_t> Bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

// The dispatch call must itself succeed; the value returned is the method's own result, 0 or
// E_FAIL, taken from the result variant.
LONG GetExtracted(IDispatch* control, VARIANT& target, LONG length) {
    ScopedVariant result;
    EXPECT_EQ(Call(control, 62,
                   {ScopedVariant::Ref(VT_VARIANT, &target), ScopedVariant::I4(length)}, &result),
              S_OK);
    return result.lVal;
}

} // namespace

// With nothing extracted the method fails and leaves the target empty, the length reads 0, and the
// C++ form fails as well.
TEST(ExtractedImage, WithoutAnExtractionNothingIsHandedOut) {
    ViewerControl viewer;
    ScopedVariant target;
    EXPECT_EQ(GetExtracted(viewer.Dispatch(), target, 100), E_FAIL);
    EXPECT_EQ(target.vt, VT_EMPTY);
    ScopedVariant length;
    ASSERT_EQ(Call(viewer.Dispatch(), 63, {}, &length), S_OK);
    EXPECT_EQ(length.lVal, 0);
    std::uint8_t buffer[4] = {};
    EXPECT_EQ(viewer.Control().GetExtractedJPEG(buffer), E_FAIL);
}

TEST(ExtractedImage, IsHandedOutAsAnArrayOfAtMostTheAskedLength) {
    ViewerControl viewer;
    const std::vector<std::uint8_t> bytes = Bytes(10);
    viewer.Control().StoreExtractedImage(bytes);
    ScopedVariant length;
    ASSERT_EQ(Call(viewer.Dispatch(), 63, {}, &length), S_OK);
    EXPECT_EQ(length.lVal, 10);

    struct Case {
        LONG asked;
        ULONG given;
    };
    // The array holds the smaller of the asked and stored lengths: asking for 100 gives 10, and
    // asking for 0 gives an empty array rather than a failure.
    for (const Case c : {Case{4, 4}, Case{10, 10}, Case{100, 10}, Case{0, 0}}) {
        SCOPED_TRACE(c.asked);
        // The target's previous value is freed, not leaked.
        ScopedVariant target = ScopedVariant::Text(L"previous");
        ASSERT_EQ(GetExtracted(viewer.Dispatch(), target, c.asked), 0);
        ASSERT_EQ(target.vt, VT_ARRAY | VT_UI1);
        ASSERT_EQ(target.parray->bound.cElements, c.given);
        const auto* data = static_cast<const std::uint8_t*>(target.parray->pvData);
        EXPECT_TRUE(std::equal(data, data + c.given, bytes.begin()));
    }
    ScopedVariant target;
    // A negative length is refused.
    EXPECT_EQ(GetExtracted(viewer.Dispatch(), target, -1), E_FAIL);

    // The C++ interface takes a buffer and copies what fits.
    std::uint8_t shortBuffer[3] = {};
    // The three-byte buffer takes the first three bytes, so its last element is 3.
    EXPECT_EQ(viewer.Control().GetExtractedJPEG(shortBuffer), 0);
    EXPECT_EQ(shortBuffer[2], 3);
}

// A number carrying a buffer's address is not taken as a target: the call is refused by type and
// the buffer stays zero.
TEST(ExtractedImage, NoRawAddressIsAccepted) {
    ViewerControl viewer;
    viewer.Control().StoreExtractedImage(Bytes(8));
    ScopedVariant result;
    std::uint8_t buffer[8] = {};
    const auto address = static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(buffer));
    EXPECT_EQ(
        Call(viewer.Dispatch(), 62, {ScopedVariant::UI4(address), ScopedVariant::I4(8)}, &result),
        DISP_E_TYPEMISMATCH);
    EXPECT_EQ(buffer[0], 0);
}
