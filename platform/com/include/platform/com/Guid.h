#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::com {

// A 128-bit identifier of a class, an interface or a type library, in the layout of the
// classic COM GUID. Written as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};

    friend bool operator==(const Guid&, const Guid&) = default;

    bool isNull() const { return *this == Guid{}; }

    // Upper-case hex digits in braces.
    std::string toString() const;
    // Accepts the braced and the bare form, either case; nullopt for anything else.
    static std::optional<Guid> parse(std::string_view text);
    // For constants written in the source; a malformed literal fails to compile.
    static consteval Guid fromLiteral(const char* text);
};

consteval Guid Guid::fromLiteral(const char* text)
{
    auto hex = [](char c) -> unsigned {
        if (c >= '0' && c <= '9') return unsigned(c - '0');
        if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
        throw "bad hex digit in GUID literal";
    };
    std::size_t i = text[0] == '{' ? 1 : 0;
    auto take = [&](int digits) {
        std::uint64_t v = 0;
        for (int k = 0; k < digits; ++k) v = v * 16 + hex(text[i++]);
        return v;
    };
    auto dash = [&] {
        if (text[i++] != '-') throw "missing '-' in GUID literal";
    };
    Guid g;
    g.data1 = std::uint32_t(take(8));
    dash();
    g.data2 = std::uint16_t(take(4));
    dash();
    g.data3 = std::uint16_t(take(4));
    dash();
    g.data4[0] = std::uint8_t(take(2));
    g.data4[1] = std::uint8_t(take(2));
    dash();
    for (int k = 2; k < 8; ++k) g.data4[k] = std::uint8_t(take(2));
    return g;
}

inline constexpr Guid GUID_NULL{};

} // namespace platform::com
