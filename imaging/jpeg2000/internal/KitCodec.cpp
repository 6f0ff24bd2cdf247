/*
 * Connects OpenJPEG to the module: stream callbacks read and seek a CompressedSource or write,
 * skip and seek a CompressedDestination. The codec wrapper routes library errors and warnings to
 * the module's handlers. Library errors only set a flag inside the callback. Check later raises
 * LibraryError on the calling side, so no exception passes through library frames.
 */
#include "imaging/jpeg2000/internal/KitCodec.h"
#include "foundation/numeric/SaturatingCast.h"
#include "imaging/jpeg2000/DecoderThreads.h"
#include "imaging/jpeg2000/JPEG2000KitHandlers.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"

#include <algorithm>

namespace QVTJPEG2000Internal {
namespace {

constexpr OPJ_SIZE_T kStreamChunkBytes = 64 * 1024;
const OPJ_SIZE_T kStreamFailed = static_cast<OPJ_SIZE_T>(-1);

// Reads may return fewer bytes than asked, and the library asks again. The request is capped at
// the int maximum, and zero or negative reads report (OPJ_SIZE_T)-1, the library's end-or-failure
// value.
OPJ_SIZE_T ReadSource(void* buffer, OPJ_SIZE_T count, void* user) {
    auto& source = *static_cast<CompressedSource*>(user);
    const int asked = SaturatingCast<int>(count);
    const int got = source.Read(static_cast<BYTE*>(buffer), asked);
    return got > 0 ? static_cast<OPJ_SIZE_T>(got) : kStreamFailed;
}

OPJ_OFF_T SkipSource(OPJ_OFF_T count, void* user) {
    auto& source = *static_cast<CompressedSource*>(user);
    const std::int64_t position = source.GetPosition();
    // A skip is a seek relative to the current position; a negative skip or an unknown position is
    // refused with -1.
    if (position < 0 || count < 0 || !source.Seek(position + count))
        return -1;
    return count;
}

OPJ_BOOL SeekSource(OPJ_OFF_T offset, void* user) {
    return static_cast<CompressedSource*>(user)->Seek(offset) ? OPJ_TRUE : OPJ_FALSE;
}

OPJ_SIZE_T WriteDestination(void* buffer, OPJ_SIZE_T count, void* user) {
    auto& destination = *static_cast<CompressedDestination*>(user);
    const auto* bytes = static_cast<const BYTE*>(buffer);
    OPJ_SIZE_T done = 0;
    // The loop writes in pieces capped at the int maximum, so counts above that still go out
    // whole. Any refused piece fails the whole call.
    while (done < count) {
        const int piece = SaturatingCast<int>(count - done);
        if (!destination.Write(bytes + done, piece))
            return kStreamFailed;
        done += static_cast<OPJ_SIZE_T>(piece);
    }
    return count;
}

OPJ_OFF_T SkipDestination(OPJ_OFF_T count, void* user) {
    return static_cast<CompressedDestination*>(user)->Skip(count) ? count : -1;
}

OPJ_BOOL SeekDestination(OPJ_OFF_T offset, void* user) {
    return static_cast<CompressedDestination*>(user)->SeekTo(offset) ? OPJ_TRUE : OPJ_FALSE;
}

} // namespace

void RaiseLibraryError() {
    KitErrorHandler().Flush(true);
    throw QVTJPEG2000::LibraryError; // the handler raises; this keeps the promise of noreturn
}

KitCodec::KitCodec(Direction direction) {
    codec = direction == Direction::Decode ? opj_create_decompress(OPJ_CODEC_JP2)
                                           : opj_create_compress(OPJ_CODEC_JP2);
    if (codec == nullptr)
        RaiseLibraryError();
    // The codec's own address is the handlers' user data, so each error sets the flag of the codec
    // it came from; copying is deleted to keep that address valid.
    opj_set_error_handler(codec, &KitCodec::OnError, this);
    opj_set_warning_handler(codec, &KitCodec::OnWarning, this);
}

KitCodec::~KitCodec() {
    if (codec != nullptr)
        opj_destroy_codec(codec);
}

void KitCodec::SetupDecoder(opj_dparameters_t& parameters) {
    // The setup is checked before threads are requested, so a rejected setup raises without
    // touching the thread count.
    Check(opj_setup_decoder(codec, &parameters));
    const int threads = QVTJPEG2000::GetDecoderThreadCount();
    if (threads > 1)
        (void)opj_codec_set_threads(codec, threads); // refused: the codec decodes on one thread
}

void KitCodec::Check(OPJ_BOOL succeeded) {
    // A call that reported success still raises when the library sent an error meanwhile.
    if (succeeded && !errorReported)
        return;
    // The flag is cleared before raising, so an earlier error does not make a later call on the
    // same codec fail.
    errorReported = false;
    RaiseLibraryError();
}

// Called inside the library: notes the error and returns, so nothing unwinds through it.
void KitCodec::OnError(const char* message, void* user) {
    KitErrorHandler().Put(message);
    if (user != nullptr)
        static_cast<KitCodec*>(user)->errorReported = true;
}

void KitCodec::OnWarning(const char* message, void*) {
    KitWarningHandler().Put(message);
    // Warnings are passed on at once and do not stop the call.
    KitWarningHandler().Flush(true);
}

KitStream MakeInputStream(CompressedSource& source) {
    const std::int64_t length = source.GetLength();
    // The library reads from offset zero and is given the total length, so the source must start
    // at zero and know its length.
    if (length < 0 || !source.Seek(0))
        RaiseLibraryError();
    KitStream stream(opj_stream_create(kStreamChunkBytes, OPJ_TRUE));
    if (!stream)
        RaiseLibraryError();
    // No free function is given, so the stream never owns the source, which must outlive the
    // stream.
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), static_cast<OPJ_UINT64>(length));
    opj_stream_set_read_function(stream.get(), &ReadSource);
    opj_stream_set_skip_function(stream.get(), &SkipSource);
    opj_stream_set_seek_function(stream.get(), &SeekSource);
    return stream;
}

KitStream MakeOutputStream(CompressedDestination& destination) {
    KitStream stream(opj_stream_create(kStreamChunkBytes, OPJ_FALSE));
    if (!stream)
        RaiseLibraryError();
    opj_stream_set_user_data(stream.get(), &destination, nullptr);
    opj_stream_set_write_function(stream.get(), &WriteDestination);
    opj_stream_set_skip_function(stream.get(), &SkipDestination);
    opj_stream_set_seek_function(stream.get(), &SeekDestination);
    return stream;
}

} // namespace QVTJPEG2000Internal
