#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qel::ifc::def::xml {

/// The "templatetype" of a set.
enum class TemplateType : std::int32_t {
    PSET_TYPEDRIVENONLY = 0,
    PSET_TYPEDRIVENOVERRIDE = 1,
    PSET_OCCURRENCEDRIVEN = 2,
    PSET_PERFORMANCEDRIVEN = 3,
    PSET_MATERIALDRIVEN = 4,
    PSET_PROFILEDRIVEN = 5,
    QTO_TYPEDRIVENONLY = 6,
    QTO_TYPEDRIVENOVERRIDE = 7,
    QTO_OCCURRENCEDRIVEN = 8,
    NOTDEFINED = 9,
};

/// The value whose name is exactly `text` (letter case counts); absent for any other text.
IFCSCHEMAPSET_EXPORT std::optional<TemplateType> templateTypeFromString(std::string_view text) noexcept;
/// The name of `type` ("PSET_TYPEDRIVENONLY"); "NOTDEFINED" for a value outside the enumeration.
IFCSCHEMAPSET_EXPORT std::string_view sTemplateTypeName(TemplateType type) noexcept;

} // namespace qel::ifc::def::xml
