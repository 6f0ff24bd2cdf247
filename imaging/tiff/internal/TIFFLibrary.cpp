/*
 * Adapts a QuorIOBase stream to libtiff's client I/O callbacks, so libtiff can read and write
 * TIFFs from any stream. TiffStreamOpen allocates a TiffStreamClient that holds the stream and its
 * starting position as a base, then hands it to TIFFClientOpen. From then on libtiff owns the
 * client and frees it through TiffStreamClose. Every offset libtiff sees is counted from that
 * base, so a TIFF can begin partway into a stream. Positions are 32-bit, so every seek stays below
 * 4 GiB. The warning and error handlers are silenced once per process, and ReadImageTags gathers
 * the tags the decoder needs.
 */
#include "imaging/tiff/internal/TIFFLibrary.h"
#include "foundation/numeric/SaturatingCast.h"
#include "foundation/text/StringUtils.h"

#include <cstdio>
#include <mutex>
#include <new>
#include <string>

namespace QVTTIFF {
namespace {

constexpr std::uint64_t kStreamLimit = std::uint64_t{1} << 32; // streams stay below 4 GiB
// This is libtiff's error offset, (toff_t)-1.
constexpr toff_t kInvalidOffset = ~toff_t{0};

TiffStreamClient* ClientOf(thandle_t client) {
    auto* record = static_cast<TiffStreamClient*>(client);
    if (!record || !record->stream)
        return nullptr;
    return record;
}

// The largest count one stream call moves.
std::uint32_t StreamCount(tmsize_t size) {
    // A request larger than 32 bits can express is clamped to UINT32_MAX rather than wrapping.
    return SaturatingCast<std::uint32_t>(size);
}

// Moves the stream to an absolute position below 4 GiB, in steps a 32-bit seek can take.
bool SeekAbsolute(QuorIO::QuorIOBase& stream, std::uint64_t target) {
    // For example, a target of 3,000,000,000 seeks to 2,147,483,647 from the beginning, then moves
    // 852,516,353 further from the current position.
    const std::int32_t first = SaturatingCast<std::int32_t>(target);
    if (!stream.Seek(QuorIO::SeekBegin, first).IsSuccess())
        return false;
    const std::uint64_t rest = target - static_cast<std::uint64_t>(first);
    if (rest == 0)
        return true;
    return stream.Seek(QuorIO::SeekCurrent, static_cast<std::int32_t>(rest)).IsSuccess();
}

// The absolute stream position libtiff asks for, or false when it lies outside the stream's
// range or before the base.
bool SeekTarget(TiffStreamClient& client, toff_t offset, int whence, std::uint64_t& target) {
    // SEEK_SET is taken relative to the base. SEEK_CUR and SEEK_END start from the stream's
    // absolute position or size.
    std::int64_t origin = client.base;
    if (whence == SEEK_CUR || whence == SEEK_END) {
        std::uint32_t value = 0;
        const bool known = whence == SEEK_CUR ? client.stream->GetPosition(value).IsSuccess()
                                              : client.stream->GetSize(value).IsSuccess();
        if (!known)
            return false;
        origin = value;
        const auto delta = static_cast<std::int64_t>(offset);
        // Bounding the delta to within 4 GiB keeps the 64-bit sum from overflowing and rejects
        // jumps that could never land inside the stream.
        if (delta <= -static_cast<std::int64_t>(kStreamLimit) ||
            delta >= static_cast<std::int64_t>(kStreamLimit))
            return false;
        origin += delta;
    } else {
        if (offset >= kStreamLimit)
            return false;
        origin += static_cast<std::int64_t>(offset);
    }
    // For example, with base 100, SEEK_SET 20 gives 120. SEEK_CUR -50 from position 120 gives 70,
    // which lies before the base and is refused.
    if (origin < static_cast<std::int64_t>(client.base) ||
        origin >= static_cast<std::int64_t>(kStreamLimit))
        return false;
    target = static_cast<std::uint64_t>(origin);
    return true;
}

// The stream's path in 8-bit text for libtiff's messages; empty for a memory stream.
std::string HandleName(const QuorIO::QuorIOBase& stream) {
    std::wstring path;
    std::string name;
    // A path that is missing or cannot be converted leaves libtiff an empty name.
    if (stream.GetPath(path).IsSuccess() && ToNarrow(path, name))
        return name;
    return {};
}

void InstallSilentHandlers() {
    TIFFSetWarningHandler(SilentTiffHandler);
    TIFFSetErrorHandler(SilentTiffHandler);
}

} // namespace

tmsize_t TiffStreamRead(thandle_t client, void* buffer, tmsize_t size) {
    TiffStreamClient* record = ClientOf(client);
    if (!record)
        return 0;
    std::uint32_t count = StreamCount(size);
    ReturnStatusPoolPtr status = record->stream->ReadValue(buffer, count);
    if (status.IsSuccess())
        return static_cast<tmsize_t>(count);
    // On a short read, the count ReadValue left behind is returned so libtiff sees how many bytes
    // actually arrived.
    if (status.Code() == QuorIO::ShortRead)
        return static_cast<tmsize_t>(count); // the bytes that came
    return 0;
}

tmsize_t TiffStreamWrite(thandle_t client, void* buffer, tmsize_t size) {
    TiffStreamClient* record = ClientOf(client);
    if (!record)
        return 0;
    std::uint32_t count = StreamCount(size);
    ReturnStatusPoolPtr status = record->stream->WriteValue(buffer, count);
    // A short write is reported the same way, by the count that was written; any other failure is
    // reported as 0 bytes.
    if (status.IsSuccess() || status.Code() == QuorIO::ShortWrite)
        return static_cast<tmsize_t>(count);
    return 0;
}

toff_t TiffStreamSeek(thandle_t client, toff_t offset, int whence) {
    // libtiff takes 0 for a place in the file: every failure answers its invalid offset.
    TiffStreamClient* record = ClientOf(client);
    // Passing an offset equal to the error value straight through would make it look like a real
    // position, so it is refused up front.
    if (!record || offset == kInvalidOffset)
        return kInvalidOffset;
    std::uint64_t target = 0;
    if (!SeekTarget(*record, offset, whence, target))
        return kInvalidOffset;
    if (!SeekAbsolute(*record->stream, target))
        return kInvalidOffset;
    std::uint32_t position = 0;
    // The position is read back after the seek and returned relative to the base, so libtiff gets
    // where the stream actually is.
    if (!record->stream->GetPosition(position).IsSuccess() || position < record->base)
        return kInvalidOffset;
    return position - record->base;
}

int TiffStreamClose(thandle_t client) {
    // The client is freed but the stream is not, so the stream stays open for its owner.
    auto* record = static_cast<TiffStreamClient*>(client);
    if (record) {
        record->stream = nullptr;
        delete record;
    }
    return 0;
}

toff_t TiffStreamSize(thandle_t client) {
    TiffStreamClient* record = ClientOf(client);
    if (!record)
        return 0;
    std::uint32_t size = 0;
    if (!record->stream->GetSize(size).IsSuccess())
        return 0;
    // The size returned is the stream's whole size, not counted from the base.
    return size;
}

int TiffStreamMap(thandle_t, void**, toff_t*) {
    // Returning 0 tells libtiff there is no memory mapping, so it reads through the read callback
    // instead.
    return 0;
}

void TiffStreamUnmap(thandle_t, void*, toff_t) {}

TIFF* TiffStreamOpen(QuorIO::QuorIOBase* stream, TiffOpenMode mode) {
    if (!stream || !stream->IsOpen())
        return nullptr;
    const bool writing = mode == TiffOpenMode::Write;
    if (writing ? !stream->CanWrite() : !stream->CanRead())
        return nullptr;
    // The handlers are installed before the open, so warnings raised while reading the header are
    // silenced too.
    InitTiffHandlers();

    std::unique_ptr<TiffStreamClient> client(new (std::nothrow) TiffStreamClient{});
    if (!client)
        return nullptr;
    client->stream = stream;
    // Every later libtiff offset is counted from this position.
    if (!stream->GetPosition(client->base).IsSuccess())
        return nullptr;

    const std::string name = HandleName(*stream);
    // libtiff does not close the client when the open fails; the record is freed here then.
    TIFF* tiff = TIFFClientOpen(name.c_str(), writing ? "w" : "r", client.get(), TiffStreamRead,
                                TiffStreamWrite, TiffStreamSeek, TiffStreamClose, TiffStreamSize,
                                TiffStreamMap, TiffStreamUnmap);
    if (!tiff)
        return nullptr;
    client.release(); // TIFFClose frees it through TiffStreamClose
    // A handle built on a stream has no operating-system file descriptor, so -1 is set.
    TIFFSetFileno(tiff, -1);
    return tiff;
}

void SilentTiffHandler(const char*, const char*, va_list) {}

void InitTiffHandlers() {
    static std::once_flag installed;
    // call_once installs the handlers exactly once, even when several threads open files at the
    // same time.
    std::call_once(installed, InstallSilentHandlers);
}

TiffImageTags ReadImageTags(TIFF* tiff) {
    TiffImageTags tags;
    if (!tiff)
        return tags;
    // TIFFGetField leaves a field unchanged when its tag is absent, so the value TiffImageTags was
    // built with stays in place.
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &tags.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &tags.height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &tags.bitsPerSample);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &tags.samplesPerPixel);
    tags.hasPhotometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &tags.photometric) == 1;
    tags.tiled = TIFFIsTiled(tiff) != 0;
    if (TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &tags.rowsPerStrip) != 1)
        tags.rowsPerStrip = 0;
    return tags;
}

} // namespace QVTTIFF
