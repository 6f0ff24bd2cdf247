// The module's use of the codec library (OpenJPEG): codecs with the module's message handlers
// attached, and library streams over the module's compressed source and destination. Only
// the JPEG 2000 module includes this header.
#pragma once

#include "imaging/jpeg2000/CompressedDestination.h"
#include "imaging/jpeg2000/CompressedSource.h"

#include <openjpeg.h>

#include <memory>

namespace QVTJPEG2000Internal {

// Raises LibraryError through the module's error handler.
[[noreturn]] void RaiseLibraryError();

// A JP2 decompressor or compressor. Errors the library reports on it are noted and raised by
// Check through the module's error handler (LibraryError), never inside the library.
class KitCodec {
public:
    enum class Direction { Decode, Encode };

    // Throws LibraryError when the library cannot make the codec.
    explicit KitCodec(Direction direction);
    KitCodec(const KitCodec&) = delete;
    KitCodec& operator=(const KitCodec&) = delete;
    ~KitCodec();

    opj_codec_t* get() const { return codec; }
    // Sets a decompressor up with the parameters and the module's decoder thread count
    // (a library without thread support decodes on the calling thread).
    void SetupDecoder(opj_dparameters_t& parameters);
    // Raises LibraryError when the call failed or the library reported an error meanwhile.
    void Check(OPJ_BOOL succeeded);

private:
    static void OnError(const char* message, void* user);
    static void OnWarning(const char* message, void* user);

    opj_codec_t* codec = nullptr;
    bool errorReported = false;
};

struct KitStreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
using KitStream = std::unique_ptr<opj_stream_t, KitStreamDeleter>;

struct KitImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using KitImage = std::unique_ptr<opj_image_t, KitImageDeleter>;

// A library input stream that reads the source from its start. Throws LibraryError when the
// source cannot be moved to its start or the stream cannot be made.
KitStream MakeInputStream(CompressedSource& source);
// A library output stream that writes through the destination. Throws LibraryError when the
// stream cannot be made.
KitStream MakeOutputStream(CompressedDestination& destination);

} // namespace QVTJPEG2000Internal
