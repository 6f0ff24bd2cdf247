/*
 * Connects libjpeg to the program's streams and error handling. The source manager reads the
 * stream in 4096-byte blocks and ends a truncated stream with a fake end-of-image marker. The
 * destination manager collects output in one buffer and writes it out in whole blocks. The error
 * manager drops messages and, on a fatal error, destroys the library object and jumps back to the
 * return point CallJpegLibrary set, or aborts when none is armed.
 */
#include "imaging/jpeg/internal/JPEGLibrary.h"

#include <jerror.h>

#include <cstdlib>

namespace QVTJPEG {
namespace {

constexpr std::uint32_t kBufferSize = 4096;

// The library's manager is the first member, so the pointer stored in src casts back to the whole
// record.
struct StreamSource {
    jpeg_source_mgr library;
    QuorIO::QuorIOBase* stream;
    JOCTET* buffer;
    // True until the first fill delivers bytes; an end of the stream while it is still set means
    // the stream was empty.
    bool startOfFile;
    // The stream has ended: every later fill gives the fake end-of-image marker.
    bool ended;
};

// Output counterpart of StreamSource: the library's manager comes first, then the stream and the
// block buffer.
struct StreamDestination {
    jpeg_destination_mgr library;
    QuorIO::QuorIOBase* stream;
    JOCTET* buffer;
};

// Warnings and messages are dropped instead of being printed.
void IgnoreOutputMessage(j_common_ptr) {}

StreamSource* SourceOf(j_decompress_ptr decompressor) {
    return reinterpret_cast<StreamSource*>(decompressor->src);
}

StreamDestination* DestinationOf(j_compress_ptr compressor) {
    return reinterpret_cast<StreamDestination*>(compressor->dest);
}

// Called by the library when it begins reading, this resets the per-image flags.
void StreamInitSource(j_decompress_ptr decompressor) {
    if (StreamSource* source = SourceOf(decompressor)) {
        source->startOfFile = true;
        source->ended = false;
    }
}

// What a read of the stream brought.
enum class ReadOutcome { Bytes, End, Thrown };

// Reads up to a buffer of bytes; got 0 (End) for a failed read or the end of the stream.
ReadOutcome ReadBuffer(StreamSource& source, std::uint32_t& got) {
    got = 0;
    try {
        // A read that reports failure counts as the end of the stream, not as an error.
        ReturnStatusPoolPtr status = source.stream->Read(source.buffer, kBufferSize, got);
        if (!status.IsSuccess())
            got = 0;
        return got == 0 ? ReadOutcome::End : ReadOutcome::Bytes;
    } catch (...) {
        // An exception must not cross the library's C frames, so it is turned into an outcome
        // here.
        return ReadOutcome::Thrown;
    }
}

boolean StreamFillInputBuffer(j_decompress_ptr decompressor) {
    StreamSource* source = SourceOf(decompressor);
    if (!source || !source->buffer || !source->stream)
        ERREXIT(decompressor, JERR_INPUT_EMPTY);
    std::uint32_t got = 0;
    // Once the stream has ended, it is not read again.
    const ReadOutcome outcome = source->ended ? ReadOutcome::End : ReadBuffer(*source, got);
    if (outcome == ReadOutcome::Thrown)
        ERREXIT(decompressor, JERR_FILE_READ);
    if (outcome == ReadOutcome::End) {
        // No bytes at all is a fatal error. Otherwise a warning is raised and the library is
        // handed an end-of-image marker, so it can close the image with the data it has.
        if (source->startOfFile)
            ERREXIT(decompressor, JERR_INPUT_EMPTY);
        WARNMS(decompressor, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
        source->ended = true;
    }
    source->library.next_input_byte = source->buffer;
    source->library.bytes_in_buffer = got;
    // Cleared on every successful fill, the fake marker included, so any later end is only a
    // warning.
    source->startOfFile = false;
    return TRUE;
}

// Skips count bytes and refills as needed. With 1000 bytes buffered and 5000 to skip, the buffer
// is dropped, a new block is read and 4000 of its bytes are passed over.
void StreamSkipInputData(j_decompress_ptr decompressor, long count) {
    StreamSource* source = SourceOf(decompressor);
    if (!source)
        ERREXIT(decompressor, JERR_INPUT_EMPTY);
    // A count of zero or less skips nothing.
    if (count <= 0)
        return;
    while (static_cast<std::size_t>(count) > source->library.bytes_in_buffer) {
        count -= static_cast<long>(source->library.bytes_in_buffer);
        StreamFillInputBuffer(decompressor);
        // Nothing is left to skip: the library reads the fake end-of-image marker next.
        if (source->ended)
            return;
    }
    // The remainder now fits inside the buffered bytes.
    source->library.next_input_byte += count;
    source->library.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void StreamTermSource(j_decompress_ptr) {}

// Writes count bytes of the buffer exactly; false when they did not all go out.
bool WriteExactly(StreamDestination& destination, std::uint32_t count) {
    try {
        // written goes in as the count to write and comes back as the count written; the status
        // must succeed and the two counts must agree.
        std::uint32_t written = count;
        return destination.stream->WriteValue(destination.buffer, written).IsSuccess() &&
               written == count;
    } catch (...) {
        return false;
    }
}

// Writes count bytes of the buffer exactly; a failure is a library error.
void WriteBuffer(j_compress_ptr compressor, std::uint32_t count) {
    StreamDestination* destination = DestinationOf(compressor);
    if (!destination || !destination->buffer || !destination->stream)
        ERREXIT(compressor, JERR_FILE_WRITE);
    if (!WriteExactly(*destination, count))
        ERREXIT(compressor, JERR_FILE_WRITE);
}

void StreamInitDestination(j_compress_ptr compressor) {
    StreamDestination* destination = DestinationOf(compressor);
    // The block comes from the image pool, which the library frees when the compression ends or is
    // destroyed.
    destination->buffer = static_cast<JOCTET*>((*compressor->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(compressor), JPOOL_IMAGE, kBufferSize));
    destination->library.next_output_byte = destination->buffer;
    destination->library.free_in_buffer = kBufferSize;
}

boolean StreamEmptyOutputBuffer(j_compress_ptr compressor) {
    // The library calls this only when the buffer is full, so the whole block is written and the
    // buffer then starts over.
    WriteBuffer(compressor, kBufferSize);
    StreamDestination* destination = DestinationOf(compressor);
    destination->library.next_output_byte = destination->buffer;
    destination->library.free_in_buffer = kBufferSize;
    return TRUE;
}

void StreamTermDestination(j_compress_ptr compressor) {
    StreamDestination* destination = DestinationOf(compressor);
    // Counts the bytes still in the buffer at the end: with 1000 of 4096 free, 3096 are written.
    const auto pending = static_cast<std::uint32_t>(
        kBufferSize - (destination ? destination->library.free_in_buffer : kBufferSize));
    if (pending > 0)
        WriteBuffer(compressor, pending);
}

} // namespace

// The standard handlers are installed first, then the exit and message hooks are replaced. armed
// starts false, so a fatal error outside CallJpegLibrary aborts.
jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager* manager) {
    jpeg_std_error(&manager->library);
    manager->library.error_exit = JpegErrorExit;
    manager->library.output_message = IgnoreOutputMessage;
    manager->armed = false;
    return &manager->library;
}

void JpegErrorExit(j_common_ptr object) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(object->err);
    (*object->err->output_message)(object);
    // Destroying here frees all library memory and clears the object's memory pointer, which
    // IsCreated and the encoder's catch test, before control jumps away.
    jpeg_destroy(object);
    if (!manager->armed)
        std::abort(); // a library call outside CallJpegLibrary: nowhere safe to go on
    std::longjmp(manager->returnPoint, 1);
}

void SetStreamSource(j_decompress_ptr decompressor, QuorIO::QuorIOBase& stream) {
    auto common = reinterpret_cast<j_common_ptr>(decompressor);
    // The source record and its buffer are made once, in the permanent pool, and reused when the
    // same object reads another stream.
    if (!decompressor->src) {
        auto* source = static_cast<StreamSource*>(
            (*decompressor->mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(StreamSource)));
        if (!source)
            return;
        *source = StreamSource{};
        source->buffer = static_cast<JOCTET*>(
            (*decompressor->mem->alloc_small)(common, JPOOL_PERMANENT, kBufferSize));
        decompressor->src = &source->library;
    }
    StreamSource* source = SourceOf(decompressor);
    source->library.init_source = StreamInitSource;
    source->library.fill_input_buffer = StreamFillInputBuffer;
    source->library.skip_input_data = StreamSkipInputData;
    source->library.resync_to_restart = jpeg_resync_to_restart;
    source->library.term_source = StreamTermSource;
    source->stream = &stream;
    source->ended = false;
    // An empty buffer makes the library call StreamFillInputBuffer on its first read.
    source->library.bytes_in_buffer = 0;
    source->library.next_input_byte = nullptr;
}

void SetStreamDestination(j_compress_ptr compressor, QuorIO::QuorIOBase& stream) {
    // As with the source, the destination record is made once in the permanent pool, while
    // StreamInitDestination allocates its buffer for each image.
    if (!compressor->dest) {
        auto* destination = static_cast<StreamDestination*>(
            (*compressor->mem->alloc_small)(reinterpret_cast<j_common_ptr>(compressor),
                                            JPOOL_PERMANENT, sizeof(StreamDestination)));
        if (!destination)
            return;
        *destination = StreamDestination{};
        compressor->dest = &destination->library;
    }
    StreamDestination* destination = DestinationOf(compressor);
    destination->library.init_destination = StreamInitDestination;
    destination->library.empty_output_buffer = StreamEmptyOutputBuffer;
    destination->library.term_destination = StreamTermDestination;
    destination->stream = &stream;
}

// Fills 256 palette entries with equal blue, green and red values from 0 to 255, the grey ramp
// that FinishWork uses to widen 8-bit grey images.
void BuildDibPalette(RGBQUAD* palette) {
    for (int i = 0; i < 256; ++i) {
        const auto grey = static_cast<BYTE>(i);
        palette[i] = RGBQUAD{grey, grey, grey, 0};
    }
}

} // namespace QVTJPEG
