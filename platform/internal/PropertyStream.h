// The bytes of a control's properties in the stream, storage and memory forms of persistence:
// the values a property exchange wrote into a property bag, one record, little-endian.
//
//   offset  size  field
//   0       4     the bytes 'C' 'P' 'X' 'S'
//   4       4     u32 layout version, 1
//   8       4     u32 body length n in bytes, at most MaxPropertyBodyBytes
//   12      n     body: the properties in the order of their names, each
//                   u16 name length in UTF-16 units, 1 to 255; the name in UTF-16LE
//                   u16 value type: 3 (VT_I4) or 8 (VT_BSTR)
//                   VT_I4: i32 value
//                   VT_BSTR: u32 text length in UTF-16 units; the text in UTF-16LE
//
// The exchange's version is the property "_Version" (VT_I4). A body holds each name once, its
// texts are well-formed UTF-16 and its last property ends where the body ends.
#pragma once

#include "platform/com.h"

#include <cstddef>
#include <span>
#include <vector>

namespace platform::internal {

inline constexpr std::size_t PropertyHeaderBytes = 12;
inline constexpr ULONG MaxPropertyBodyBytes = 1u << 20;

// The record of the bag's properties; STG_E_CANTSAVE for a value of another type, a name
// outside the lengths or a body above the cap.
HRESULT EncodeProperties(const PropertyBag& bag, std::vector<BYTE>& record);

// The body length a header announces. STG_E_INVALIDHEADER for other leading bytes,
// STG_E_OLDFORMAT for another layout version, STG_E_DOCFILECORRUPT for a length above the cap.
HRESULT DecodePropertyHeader(std::span<const BYTE, PropertyHeaderBytes> header, ULONG& bodyLength);

// The properties of a body into an empty bag, every length checked against what remains before
// it is used; STG_E_DOCFILECORRUPT for a body that breaks the layout, the bag then holding part
// of it.
HRESULT DecodePropertyBody(std::span<const BYTE> body, PropertyBag& bag);

} // namespace platform::internal
