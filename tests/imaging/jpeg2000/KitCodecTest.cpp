/*
 * Checks that 64 bytes of 'x' given to the OpenJPEG header reader through KitCodec come back as a
 * thrown LibraryError code, and that a later successful Check throws nothing.
 */
#include "imaging/jpeg2000/internal/KitCodec.h"
#include "foundation/io/QuorMemory.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace QVTJPEG2000Internal;

TEST(KitCodec, LibraryErrorsComeBackAsLibraryError) {
    QuorIO::QuorMemory stream;
    const std::string junk(64, 'x');
    std::uint32_t count = static_cast<std::uint32_t>(junk.size());
    ASSERT_TRUE(stream.WriteValue(junk.data(), count).IsSuccess());
    // Rewinds so the decoder reads the junk from its first byte, not from the end of what was just
    // written.
    ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 0).IsSuccess());
    CompressedSource fromStart;
    ASSERT_TRUE(fromStart.AttachStream(&stream));
    KitCodec codec(KitCodec::Direction::Decode);
    KitStream input = MakeInputStream(fromStart);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // Check is applied to each library call, so a failed setup would throw here, before the header
    // read.
    codec.Check(opj_setup_decoder(codec.get(), &parameters));
    opj_image_t* image = nullptr;
    try {
        codec.Check(opj_read_header(input.get(), codec.get(), &image));
        ADD_FAILURE() << "junk read as a header";
    } catch (QVTJPEG2000::StringID code) {
        EXPECT_EQ(code, QVTJPEG2000::LibraryError);
    }
    // Wraps whatever the failed read left in image, even a null pointer, so it is released at
    // scope end.
    KitImage owned(image);
    EXPECT_NO_THROW(codec.Check(OPJ_TRUE)); // the error was reported once
}

} // namespace
