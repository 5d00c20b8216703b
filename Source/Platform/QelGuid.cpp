#include "Platform/QelGuid.h"

#include <algorithm>
#include <mutex>
#include <random>

namespace qel {

namespace {

// Hex digit values by byte, -1 for every other byte: identifiers are parsed for every definition.
constexpr std::array<std::int8_t, 256> hexValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 10; ++i)
        values[static_cast<std::size_t>('0' + i)] = static_cast<std::int8_t>(i);
    for (int i = 0; i < 6; ++i) {
        values[static_cast<std::size_t>('a' + i)] = static_cast<std::int8_t>(10 + i);
        values[static_cast<std::size_t>('A' + i)] = static_cast<std::int8_t>(10 + i);
    }
    return values;
}();

int hexValue(char c) noexcept {
    return hexValues[static_cast<unsigned char>(c)];
}

// The sixteen bytes in text order: data1 and the 16-bit parts big-endian, as they are written.
std::array<std::uint8_t, 16> bytesOf(const Guid& guid) noexcept {
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(guid.data1 >> (24 - 8 * i));
    bytes[4] = static_cast<std::uint8_t>(guid.data2 >> 8);
    bytes[5] = static_cast<std::uint8_t>(guid.data2);
    bytes[6] = static_cast<std::uint8_t>(guid.data3 >> 8);
    bytes[7] = static_cast<std::uint8_t>(guid.data3);
    for (std::size_t i = 0; i < 8; ++i)
        bytes[8 + i] = guid.data4[i];
    return bytes;
}

Guid fromBytes(const std::array<std::uint8_t, 16>& bytes) noexcept {
    Guid guid;
    guid.data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                 (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    guid.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (std::size_t i = 0; i < 8; ++i)
        guid.data4[i] = bytes[8 + i];
    return guid;
}

} // namespace

bool Guid::boSet(std::string_view text) noexcept {
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, text.size() - 2);
    // The 32 digits side by side, the dashes of the grouped form checked and left out.
    char digits[32];
    if (text.size() == 36) {
        if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
            return false;
        std::size_t at = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (i != 8 && i != 13 && i != 18 && i != 23)
                digits[at++] = text[i];
    } else if (text.size() == 32) {
        std::copy(text.begin(), text.end(), digits);
    } else {
        return false;
    }
    std::array<std::uint8_t, 16> bytes{};
    // A byte that is no digit has the value -1: or-ed together, any of them leaves the sign set.
    int any = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexValue(digits[2 * i]);
        const int low = hexValue(digits[2 * i + 1]);
        any |= high | low;
        bytes[i] = static_cast<std::uint8_t>((static_cast<unsigned>(high) << 4) | static_cast<unsigned>(low));
    }
    if (any < 0)
        return false;
    *this = fromBytes(bytes);
    return true;
}

std::string Guid::toString(bool braces) const {
    static constexpr char digits[] = "0123456789abcdef";
    const auto bytes = bytesOf(*this);
    std::string text;
    text.reserve(38);
    if (braces)
        text += '{';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (braces && (i == 4 || i == 6 || i == 8 || i == 10))
            text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    if (braces)
        text += '}';
    return text;
}

Guid Guid::generate() {
    // Seeding a Mersenne Twister is costly and random_device may be slow, so one generator serves
    // every call.
    static std::mutex mutex;
    static std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    std::array<std::uint8_t, 16> bytes{};
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const std::uint64_t high = engine();
        const std::uint64_t low = engine();
        for (std::size_t i = 0; i < 8; ++i) {
            bytes[i] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
            bytes[8 + i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
        }
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    return fromBytes(bytes);
}

} // namespace qel
