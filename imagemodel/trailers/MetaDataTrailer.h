// MetaDataTrailer (identity 6): free-form entries of an image, each a numeric type with a name
// and a value text, carried from reading to saving without being interpreted.
//
// Block data: u32 count, then per entry u32 type, the name and the value as 8-bit string
// records (u32 character count, then the characters in the ANSI code page). Names and values
// are stored through a reversible per-character transform. The 8-bit form is Windows-1252
// through a lossless table, and a record's characters are read in full (a zero byte included),
// so every byte of a stored name or value survives a round trip.
#pragma once

#include "imagemodel/trailers/Trailer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TrailerQuorvantelInternalOnly {

struct MetaDataEntry {
    std::uint32_t type = 0;
    std::wstring name;
    std::wstring value;
};

// The stored form of a text and back, in place: each 8-bit character c at index i of a text
// of L characters (both modulo 256) becomes (c + L + i) XOR (L - i) when encoding and
// ((c XOR (L - i)) - L) - i when decoding. False when a conversion between wide and 8-bit text
// failed; the text is then left as that step left it.
bool EncodeMetaDataString(std::wstring& text);
bool DecodeMetaDataString(std::wstring& text);

class MetaDataTrailer : public Trailer {
public:
    MetaDataTrailer();

    // All entries or none. 20002 with the stream's status inside on the first failing read;
    // 20029 for a count that is negative as a signed integer or above the block size / 12;
    // a string record longer than what is left of the block fails with 20002 around 19005 and
    // 19009 before anything is allocated for it.
    ReturnStatusPoolPtr Read(QuorIO::QuorIOBase& stream) override;
    // The count, then each entry with its name and value encoded; 20009 with the stream's
    // status inside on the first failing write. The entries are not changed.
    ReturnStatusPoolPtr Write(QuorIO::QuorIOBase& stream) override;

    std::vector<MetaDataEntry> entries;
};

std::shared_ptr<Trailer> MakeMetaDataTrailer(unsigned version);
void RegisterMetaDataTrailer();

} // namespace TrailerQuorvantelInternalOnly
