// Records of a control's properties in the layout of the stream, storage and memory forms of
// persistence (platform/internal/PropertyStream.h), written by the test: each field may be set
// to what a damaged or hostile record holds.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

class PropertyRecord {
public:
    static constexpr std::uint16_t I4Type = 3;
    static constexpr std::uint16_t TextType = 8;

    PropertyRecord& Magic(std::string value) {
        magic = std::move(value);
        return *this;
    }
    PropertyRecord& Layout(std::uint32_t value) {
        layout = value;
        return *this;
    }
    // The body length the header announces; by default the body's own.
    PropertyRecord& BodyLength(std::uint32_t value) {
        bodyLength = value;
        return *this;
    }
    PropertyRecord& I4(const std::u16string& name, std::int32_t value) {
        Name(name);
        U16(I4Type);
        U32(static_cast<std::uint32_t>(value));
        return *this;
    }
    PropertyRecord& Text(const std::u16string& name, const std::u16string& text) {
        Name(name);
        U16(TextType);
        U32(static_cast<std::uint32_t>(text.size()));
        Units(text);
        return *this;
    }
    // The name and type of a text whose length is given, with the units that follow.
    PropertyRecord& TextOfLength(const std::u16string& name, std::uint32_t length,
                                 const std::u16string& units) {
        Name(name);
        U16(TextType);
        U32(length);
        Units(units);
        return *this;
    }
    PropertyRecord& U8(std::uint8_t value) { return Little(value, 1); }
    PropertyRecord& U16(std::uint16_t value) { return Little(value, 2); }
    PropertyRecord& U32(std::uint32_t value) { return Little(value, 4); }
    PropertyRecord& Units(const std::u16string& units) {
        for (char16_t unit : units)
            U16(unit);
        return *this;
    }

    std::vector<BYTE> Bytes() const {
        std::vector<BYTE> bytes(magic.begin(), magic.end());
        PutLittle(bytes, layout, 4);
        PutLittle(bytes, bodyLength.value_or(static_cast<std::uint32_t>(body.size())), 4);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    }

private:
    void Name(const std::u16string& name) {
        U16(static_cast<std::uint16_t>(name.size()));
        Units(name);
    }
    PropertyRecord& Little(std::uint32_t value, int count) {
        PutLittle(body, value, count);
        return *this;
    }
    static void PutLittle(std::vector<BYTE>& bytes, std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
    }

    std::string magic = "CPXS";
    std::uint32_t layout = 1;
    std::optional<std::uint32_t> bodyLength;
    std::vector<BYTE> body;
};

} // namespace test_support
