/*
 * Reads and writes metadata entries, each a type plus a name and a value stored as 8-bit string
 * records through a per-character transform. Read first finds where the block's data ends, then
 * bounds the entry count by the block size. It reads each entry through ReadEntry, which checks
 * every string record against that end before allocating. Write encodes copies of each name and
 * value and writes them with WriteString. EncodeMetaDataString and DecodeMetaDataString both run
 * through TransformText, which narrows the text, transforms the bytes and widens them back.
 */
#include "imagemodel/trailers/MetaDataTrailer.h"
#include "foundation/io/QuorIOMessages.h"
#include "foundation/records/RecordSerialization.h"
#include "foundation/text/StringUtils.h"
#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "imagemodel/trailers/TrailerMessages.h"

#include <algorithm>
#include <limits>

namespace TrailerQuorvantelInternalOnly {

using namespace QVTTrailer;

namespace {

// This object is built before main with the metadata identity and its maker, the same pair
// RegisterMetaDataTrailer passes on.
const TrailerFactoryEntry metaDataEntry(QVTTrailer::Types::MetaDataTrailerIdentity,
                                        &MakeMetaDataTrailer);

// The smallest entry: its type and two empty string records.
constexpr std::uint64_t SmallestEntryLength = 12;

enum class Direction { Encode, Decode };

// The per-character transform, in 8-bit arithmetic.
void TransformBytes(std::string& bytes, Direction direction) {
    // The length is taken modulo 256, so a 300-character text uses 44. For example, "A" (65) of
    // length 1 at index 0 has key 1; encoding gives (65 + 1 + 0) XOR 1 = 67, and decoding gives
    // (67 XOR 1) - 1 - 0 = 65.
    const auto length = static_cast<std::uint8_t>(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto index = static_cast<std::uint8_t>(i);
        const auto key = static_cast<std::uint8_t>(length - index);
        auto c = static_cast<std::uint8_t>(bytes[i]);
        if (direction == Direction::Encode)
            c = static_cast<std::uint8_t>((c + length + index) ^ key);
        else
            c = static_cast<std::uint8_t>((c ^ key) - length - index);
        bytes[i] = static_cast<char>(c);
    }
}

// A failed narrowing returns before anything is changed. Otherwise the bytes are transformed and
// widened back into the same text.
bool TransformText(std::wstring& text, Direction direction) {
    std::string bytes;
    if (!ToNarrow(text, bytes))
        return false;
    TransformBytes(bytes, direction);
    return ToWide(bytes, text);
}

// Where the block's data ends: from the block size when it is known, but never past the
// stream's end.
ReturnStatusPoolPtr FindBlockEnd(QuorIO::QuorIOBase& stream, std::uint32_t size,
                                 std::uint64_t& start, std::uint64_t& end) {
    // Taking the larger of the size and the position keeps end from falling before start when the
    // stream stands past its reported size. For example, at position 100 in a 500-byte stream with
    // a block size of H + 40, end becomes 140.
    std::uint32_t position = 0;
    ReturnStatusPoolPtr status = stream.GetPosition(position);
    if (!status.IsSuccess())
        return status;
    std::uint32_t length = 0;
    status = stream.GetSize(length);
    if (!status.IsSuccess())
        return status;
    start = position;
    end = std::max<std::uint64_t>(length, position);
    // A size below the header length is treated as unknown, and then only the stream's size bounds
    // the block.
    if (size >= TrailerHeaderLength)
        end = std::min<std::uint64_t>(end, start + size - TrailerHeaderLength);
    return SuccessStatus();
}

// A string record whose characters are taken in full, zero bytes included. A count above the
// record cap (19012) or beyond the block's end (19005 around 19009) is refused before the
// characters are allocated.
ReturnStatusPoolPtr ReadCharacters(QuorIO::QuorIOBase& stream, std::uint64_t blockEnd,
                                   std::string& bytes) {
    std::uint32_t count = 0;
    ReturnStatusPoolPtr status = ReadUInt32(stream, count);
    if (!status.IsSuccess())
        return status;
    // The cap is checked first, so an oversized count fails with 19012 without querying the
    // position.
    if (count > MaxStringRecordCount)
        return QuorIO::MakeIOStatus(QuorIO::InvalidElementSize, count);
    std::uint32_t position = 0;
    status = stream.GetPosition(position);
    if (!status.IsSuccess())
        return status;
    // When the stream already stands at or past the block's end, left is 0 and any non-zero count
    // is refused.
    const std::uint64_t left = blockEnd > position ? blockEnd - position : 0;
    if (count > left) {
        ReturnStatusPoolPtr shortRead =
            QuorIO::MakeIOStatus(QuorIO::ShortRead, static_cast<std::int64_t>(left));
        return QuorIO::MakeIOStatus(QuorIO::RequestFailed, shortRead);
    }
    // The string is sized to the count and then filled raw, so zero bytes inside a record are
    // kept.
    bytes.assign(count, '\0');
    // An empty record reads nothing further from the stream.
    if (count == 0)
        return SuccessStatus();
    return stream.ReadValue(bytes.data(), count);
}

ReturnStatusPoolPtr ReadText(QuorIO::QuorIOBase& stream, std::uint64_t blockEnd,
                             std::wstring& text) {
    std::string bytes;
    ReturnStatusPoolPtr status = ReadCharacters(stream, blockEnd, bytes);
    if (!status.IsSuccess())
        return status;
    // After widening, DecodeMetaDataString narrows the text again to undo the transform, so the
    // record makes a full round trip through the 8-bit form.
    if (!ToWide(bytes, text))
        return QuorIO::MakeIOStatus(QuorIO::ConversionFailed);
    DecodeMetaDataString(text);
    return SuccessStatus();
}

ReturnStatusPoolPtr ReadEntry(QuorIO::QuorIOBase& stream, std::uint64_t blockEnd,
                              MetaDataEntry& entry) {
    // Each step runs only if the one before succeeded. A partly filled entry is then dropped by
    // Read.
    ReturnStatusPoolPtr status = ReadUInt32(stream, entry.type);
    if (status.IsSuccess())
        status = ReadText(stream, blockEnd, entry.name);
    if (status.IsSuccess())
        status = ReadText(stream, blockEnd, entry.value);
    return status;
}

// The entry is encoded as copies and written as type, name, then value, the order ReadEntry reads.
ReturnStatusPoolPtr WriteEntry(QuorIO::QuorIOBase& stream, const MetaDataEntry& entry) {
    std::wstring name = entry.name;
    std::wstring value = entry.value;
    EncodeMetaDataString(name);
    EncodeMetaDataString(value);
    ReturnStatusPoolPtr status = WriteUInt32(stream, entry.type);
    if (status.IsSuccess())
        status = WriteString(stream, name, StringEncodingAnsi);
    if (status.IsSuccess())
        status = WriteString(stream, value, StringEncodingAnsi);
    return status;
}

} // namespace

bool EncodeMetaDataString(std::wstring& text) {
    return TransformText(text, Direction::Encode);
}

bool DecodeMetaDataString(std::wstring& text) {
    return TransformText(text, Direction::Decode);
}

MetaDataTrailer::MetaDataTrailer() : Trailer(QVTTrailer::Types::MetaDataTrailerIdentity) {}

// The block's end is found before the count is read, so every string record is bounded by that
// end.
ReturnStatusPoolPtr MetaDataTrailer::Read(QuorIO::QuorIOBase& stream) {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    ReturnStatusPoolPtr status = FindBlockEnd(stream, size, start, end);
    if (!status.IsSuccess())
        return Failure(ReadFailed, status);
    std::uint32_t count = 0;
    status = ReadUInt32(stream, count);
    if (!status.IsSuccess())
        return Failure(ReadFailed, status);
    // When the size is unknown, the block size is rebuilt from the bounded span. For example,
    // start 100 and end 400 give 300 plus the header length.
    const std::uint64_t blockSize =
        size >= TrailerHeaderLength ? size : end - start + TrailerHeaderLength;
    // Every entry takes at least 12 bytes, so a 120-byte block allows at most 10 entries. A count
    // at or above 0x80000000 is refused outright.
    if (count > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
        count > blockSize / SmallestEntryLength)
        return Failure(MetaDataCountIncorrect);
    // Entries grow as they are read, so a lying count allocates nothing ahead.
    std::vector<MetaDataEntry> read;
    for (std::uint32_t i = 0; i < count; ++i) {
        MetaDataEntry entry;
        status = ReadEntry(stream, end, entry);
        if (!status.IsSuccess())
            return Failure(ReadFailed, status);
        read.push_back(std::move(entry));
    }
    // The entries are replaced only after all of them have been read, so a failure leaves the old
    // entries.
    entries = std::move(read);
    return SuccessStatus();
}

ReturnStatusPoolPtr MetaDataTrailer::Write(QuorIO::QuorIOBase& stream) {
    // The entry count is written as a u32, and Read refuses counts above 0x7FFFFFFF.
    ReturnStatusPoolPtr status = WriteUInt32(stream, static_cast<std::uint32_t>(entries.size()));
    if (!status.IsSuccess())
        return Failure(WriteFailed, status);
    for (const MetaDataEntry& entry : entries) {
        status = WriteEntry(stream, entry);
        if (!status.IsSuccess())
            return Failure(WriteFailed, status);
    }
    return SuccessStatus();
}

// This ignores the version; every version reads the same entries.
std::shared_ptr<Trailer> MakeMetaDataTrailer(unsigned) {
    return std::make_shared<MetaDataTrailer>();
}

void RegisterMetaDataTrailer() {
    ForceTrailerRegistration(QVTTrailer::Types::MetaDataTrailerIdentity, &MakeMetaDataTrailer);
}

} // namespace TrailerQuorvantelInternalOnly
