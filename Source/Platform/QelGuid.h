#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

/// A 128-bit identifier: a 32-bit part, two 16-bit parts and eight bytes. A default-made identifier
/// is nil (all sixteen bytes zero).
class IFCSCHEMAPSET_EXPORT Guid {
public:
    constexpr Guid() noexcept = default;

    /// Parses `text`: 32 hex digits ("9f80f380d21511e1800000215ad4efdf", the form of the definition
    /// files) or the grouped form 8-4-4-4-12 with dashes, either one optionally inside braces; hex
    /// digits in any letter case. Returns false and leaves the identifier unchanged for any other text.
    bool boSet(std::string_view text) noexcept;
    /// The identifier as text: with `braces` false the 32 lower-case hex digits that boSet reads
    /// back unchanged; with `braces` true the grouped form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
    std::string toString(bool braces) const;
    /// A new random identifier (version 4, variant 1) from a generator seeded by std::random_device.
    static Guid generate();
    /// True when all sixteen bytes are zero.
    constexpr bool isNil() const noexcept {
        if (data1 != 0 || data2 != 0 || data3 != 0)
            return false;
        for (std::uint8_t byte : data4)
            if (byte != 0)
                return false;
        return true;
    }

    /// Ordered by data1, then data2, then data3, then the bytes of data4, each compared unsigned.
    friend constexpr std::strong_ordering operator<=>(const Guid&, const Guid&) noexcept = default;
    friend constexpr bool operator==(const Guid&, const Guid&) noexcept = default;

    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};
};

} // namespace qel
