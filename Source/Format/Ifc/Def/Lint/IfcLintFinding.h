#pragma once

#include "Platform/IfcSchemaPsetExport.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel::ifc::def::lint {

/// How much a finding matters, most severe first.
enum class Severity : int { Error = 0, Warning = 1, Note = 2 };

/// "error", "warning" or "note".
IFCSCHEMAPSET_EXPORT std::string_view severityName(Severity severity) noexcept;
/// The severity of that name; absent for any other text.
IFCSCHEMAPSET_EXPORT std::optional<Severity> severityFromName(std::string_view name) noexcept;

/// One problem of a definition file, placed where an author can act on it.
struct IFCSCHEMAPSET_EXPORT Finding {
    std::string file;
    /// 1-based line and column (in characters) where the offending element, text or attribute value
    /// starts; 0 when the file has no place to show (it cannot be read).
    std::size_t line = 0;
    std::size_t column = 0;
    Severity severity = Severity::Error;
    /// One of the codes of lintCodes().
    std::string code;
    /// The set's name; empty when the file holds no set.
    std::string set;
    /// The property or quantity ("Outer.Inner" inside a complex property); empty for the set itself.
    std::string property;
    /// What in the file the finding is about: an element or attribute, e.g. "DataType/@type".
    std::string subject;
    std::string message;
    /// The offending text as the file writes it.
    std::string value;
    /// What would be valid: the items of a closed list, or the nearest names first.
    std::vector<std::string> suggestions;
    /// For a finding raised by a soft assertion: the reporting function and its source line.
    std::string debug;
};

/// A finding code with the severity its findings have and what it means.
struct IFCSCHEMAPSET_EXPORT LintCode {
    std::string_view code;
    Severity severity;
    std::string_view summary;
};

/// Every code lint reports, in a fixed order.
IFCSCHEMAPSET_EXPORT const std::vector<LintCode>& lintCodes();
/// The code of that name, or null.
IFCSCHEMAPSET_EXPORT const LintCode* lintCodeFind(std::string_view code) noexcept;

} // namespace qel::ifc::def::lint
