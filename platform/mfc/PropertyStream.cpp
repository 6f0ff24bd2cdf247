/*
 * Turns a PropertyBag into a byte record and back. The record starts with a 4-byte magic, then the
 * layout version and body length as little-endian 32-bit values, then the body. The header decodes
 * on its own, so a reader learns the body length before reading the body. Each body entry holds a
 * 16-bit name length, the name's UTF-16 units and a 16-bit variant type. Then comes either a
 * 32-bit VT_I4 value or a 32-bit unit count followed by the text's units; no other types are
 * encoded or decoded.
 */
#include "platform/internal/PropertyStream.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace platform::internal {

namespace {

constexpr std::array<BYTE, 4> Magic{'C', 'P', 'X', 'S'};
constexpr DWORD LayoutVersion = 1;
// Names are 1 to 255 UTF-16 units long, checked on both encode and decode.
constexpr std::size_t MaxNameUnits = 255;

class RecordWriter {
public:
    explicit RecordWriter(std::vector<BYTE>& bytes) : bytes(bytes) {}

    void U16(std::uint16_t value) { Little(value, 2); }
    void U32(std::uint32_t value) { Little(value, 4); }
    void Units(const std::u16string& units) {
        for (char16_t unit : units)
            U16(unit);
    }

private:
    // Writes the lowest byte first, so 0x01020304 becomes 04 03 02 01.
    void Little(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
    }

    std::vector<BYTE>& bytes;
};

// Reads forwards through bytes; every read is checked against what remains.
class RecordReader {
public:
    explicit RecordReader(std::span<const BYTE> bytes) : bytes(bytes) {}

    bool AtEnd() const { return bytes.empty(); }
    std::optional<std::uint16_t> U16() {
        auto value = Little(2);
        return value ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*value))
                     : std::nullopt;
    }
    std::optional<std::uint32_t> U32() { return Little(4); }
    // count UTF-16 units as text; nothing when they do not remain or are not well-formed.
    std::optional<std::wstring> Text(std::size_t count) {
        // Each unit takes two bytes, so with 5 bytes left a count of 3 fails (3 > 2). This check
        // is also why each U16 below always has a value.
        if (count > bytes.size() / 2)
            return std::nullopt;
        std::u16string units(count, u'\0');
        for (char16_t& unit : units)
            unit = static_cast<char16_t>(*U16());
        std::wstring text;
        if (!Utf16ToWide(units, text))
            return std::nullopt;
        return text;
    }

private:
    std::optional<std::uint32_t> Little(std::size_t count) {
        // A short read returns nothing and consumes no bytes.
        if (bytes.size() < count)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value |= std::uint32_t{bytes[i]} << (8 * i);
        bytes = bytes.subspan(count);
        return value;
    }

    std::span<const BYTE> bytes;
};

bool EncodeProperty(RecordWriter& writer, const std::wstring& name, const VARIANT& value) {
    const std::u16string nameUnits = WideToUtf16(name);
    // A bad name is rejected before anything is written.
    if (nameUnits.empty() || nameUnits.size() > MaxNameUnits)
        return false;
    writer.U16(static_cast<std::uint16_t>(nameUnits.size()));
    writer.Units(nameUnits);
    writer.U16(value.vt);
    if (value.vt == VT_I4) {
        writer.U32(static_cast<std::uint32_t>(value.lVal));
        return true;
    }
    // Other types fail after the name and type are already written; EncodeProperties then discards
    // the whole body.
    if (value.vt != VT_BSTR)
        return false;
    const std::u16string text = WideToUtf16(BstrToString(value.bstrVal));
    // The limit is counted in units, half the byte cap, because each unit takes two bytes.
    if (text.size() > MaxPropertyBodyBytes / 2)
        return false;
    writer.U32(static_cast<std::uint32_t>(text.size()));
    writer.Units(text);
    return true;
}

// One property into the bag; false when it breaks the layout.
bool DecodeProperty(RecordReader& reader, PropertyBag& bag) {
    const auto nameLength = reader.U16();
    if (!nameLength || *nameLength == 0 || *nameLength > MaxNameUnits)
        return false;
    const auto name = reader.Text(*nameLength);
    const auto type = reader.U16();
    // A repeated name makes the body invalid rather than overwriting the first value.
    if (!name || !type || bag.Find(*name) != nullptr)
        return false;
    if (*type == VT_I4) {
        const auto value = reader.U32();
        if (!value)
            return false;
        bag.Set(*name, ScopedVariant::I4(static_cast<LONG>(*value)));
        return true;
    }
    if (*type != VT_BSTR)
        return false;
    const auto length = reader.U32();
    if (!length)
        return false;
    const auto text = reader.Text(*length);
    if (!text)
        return false;
    bag.Set(*name, ScopedVariant::Text(*text));
    return true;
}

} // namespace

HRESULT EncodeProperties(const PropertyBag& bag, std::vector<BYTE>& record) {
    std::vector<BYTE> body;
    RecordWriter bodyWriter(body);
    bool encoded = true;
    bag.ForEach([&](const std::wstring& name, const VARIANT& value) {
        // Once one property fails, && skips encoding the rest.
        encoded = encoded && EncodeProperty(bodyWriter, name, value);
    });
    // On failure, record is left untouched, because it is only assigned below.
    if (!encoded || body.size() > MaxPropertyBodyBytes)
        return STG_E_CANTSAVE;
    // The header is 4 magic bytes, the version and the body length: 12 bytes before the body.
    record.assign(Magic.begin(), Magic.end());
    RecordWriter writer(record);
    writer.U32(LayoutVersion);
    writer.U32(static_cast<std::uint32_t>(body.size()));
    record.insert(record.end(), body.begin(), body.end());
    return S_OK;
}

HRESULT DecodePropertyHeader(std::span<const BYTE, PropertyHeaderBytes> header, ULONG& bodyLength) {
    if (!std::equal(Magic.begin(), Magic.end(), header.begin()))
        return STG_E_INVALIDHEADER;
    RecordReader reader(header.subspan(Magic.size()));
    // Any version other than LayoutVersion, older or newer, gives STG_E_OLDFORMAT.
    if (reader.U32() != LayoutVersion)
        return STG_E_OLDFORMAT;
    const std::uint32_t length = *reader.U32();
    // The body length is capped at the same limit the encoder enforces.
    if (length > MaxPropertyBodyBytes)
        return STG_E_DOCFILECORRUPT;
    bodyLength = length;
    return S_OK;
}

HRESULT DecodePropertyBody(std::span<const BYTE> body, PropertyBag& bag) {
    RecordReader reader(body);
    // An empty body decodes to no properties. On a bad entry, decoding stops, and properties
    // already added stay in the bag.
    while (!reader.AtEnd())
        if (!DecodeProperty(reader, bag))
            return STG_E_DOCFILECORRUPT;
    return S_OK;
}

} // namespace platform::internal
