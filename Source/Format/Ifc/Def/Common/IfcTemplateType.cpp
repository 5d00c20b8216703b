/*
 * Translates template types to and from their names through a single table in which a name's
 * position is its enumerator's number.
 */
#include "Format/Ifc/Def/Common/IfcTemplateType.h"

#include <array>

namespace qel::ifc::def::xml {

namespace {

// The order must follow the enumerator values, since index 6 is cast straight to
// QTO_TYPEDRIVENONLY; NOTDEFINED stays last because back() serves as the fallback name.
constexpr std::array<std::string_view, 10> templateTypeNames{
    "PSET_TYPEDRIVENONLY",   "PSET_TYPEDRIVENOVERRIDE",
    "PSET_OCCURRENCEDRIVEN", "PSET_PERFORMANCEDRIVEN",
    "PSET_MATERIALDRIVEN",   "PSET_PROFILEDRIVEN",
    "QTO_TYPEDRIVENONLY",    "QTO_TYPEDRIVENOVERRIDE",
    "QTO_OCCURRENCEDRIVEN",  "NOTDEFINED",
};

} // namespace

std::optional<TemplateType> templateTypeFromString(std::string_view text) noexcept {
    for (std::size_t i = 0; i < templateTypeNames.size(); ++i)
        if (templateTypeNames[i] == text)
            return static_cast<TemplateType>(i);
    return std::nullopt;
}

std::string_view sTemplateTypeName(TemplateType type) noexcept {
    // A negative value becomes a huge index here, so the one upper bound check catches it too.
    const auto index = static_cast<std::size_t>(type);
    return index < templateTypeNames.size() ? templateTypeNames[index] : templateTypeNames.back();
}

} // namespace qel::ifc::def::xml
